<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>DPad</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DevicePicker</name>
    <message>
        <source>Norvale devices</source>
        <translation>Norvale-Geräte</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>(unnamed)</source>
        <translation>(ohne Namen)</translation>
    </message>
    <message>
        <source>scanning…</source>
        <translation>Suche läuft…</translation>
    </message>
    <message>
        <source>no devices found</source>
        <translation>keine Geräte gefunden</translation>
    </message>
    <message>
        <source>Or enter an IP address</source>
        <translation>Oder eine IP-Adresse eingeben</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>KeySender</name>
    <message>
        <source>no response from %1</source>
        <translation>keine Antwort von %1</translation>
    </message>
    <message>
        <source>no device configured</source>
        <translation>kein Gerät eingerichtet</translation>
    </message>
    <message>
        <source>invalid IP address &apos;%1&apos;</source>
        <translation>ungültige IP-Adresse „%1“</translation>
    </message>
    <message>
        <source>key string too long</source>
        <translation>Tastenbefehl zu lang</translation>
    </message>
    <message>
        <source>send failed: %1</source>
        <translation>Senden fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>device could not parse the key string</source>
        <translation>das Gerät hat den Tastenbefehl nicht verstanden</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>no device configured</source>
        <translation>kein Gerät eingerichtet</translation>
    </message>
    <message>
        <source>&apos;%1&apos;: %2</source>
        <extracomment>A key that failed and why, as in &apos;up&apos;: no response from Living Room</extracomment>
        <translation>„%1“: %2</translation>
    </message>
</context>
<context>
    <name>RemoteBody</name>
    <message>
        <source>On</source>
        <translation>Ein</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>DVR</source>
        <translation>DVR</translation>
    </message>
    <message>
        <source>Live TV</source>
        <translation>Live-TV</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>Aufn.</translation>
    </message>
    <message>
        <source>BA</source>
        <translation>BA</translation>
    </message>
    <message>
        <source>Guide</source>
        <translation>Guide</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Zap</source>
        <translation>Zap</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
</context>
<context>
    <name>RemoteDeviceModel</name>
    <message>
        <source>%1 Tuners</source>
        <translation>%1 Tuner</translation>
    </message>
</context>
</TS>
