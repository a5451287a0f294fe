<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutPopup</name>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message>
        <source>An HLS player for Norvale ATSC recordings.

Built with Qt 6 and libvlc.</source>
        <translation>Ein HLS-Player für Norvale-ATSC-Aufnahmen.

Erstellt mit Qt 6 und libvlc.</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>ControlsBar</name>
    <message>
        <source>Show library</source>
        <translation>Mediathek anzeigen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Ton ein</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Ton aus</translation>
    </message>
    <message>
        <source>Exit fullscreen</source>
        <translation>Vollbild beenden</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>Vollbild</translation>
    </message>
</context>
<context>
    <name>DetailsPopup</name>
    <message>
        <source>Recorded: %1</source>
        <translation>Aufgenommen: %1</translation>
    </message>
    <message>
        <source>Location: %1</source>
        <translation>Speicherort: %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>DeviceListView</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Norvale Devices</source>
        <translation>Norvale-Geräte</translation>
    </message>
    <message>
        <source>This app: %1</source>
        <translation>Diese App: %1</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Searching for Norvale devices…</source>
        <translation>Suche nach Norvale-Geräten…</translation>
    </message>
    <message>
        <source>No devices found</source>
        <translation>Keine Geräte gefunden</translation>
    </message>
    <message>
        <source>Make sure a Norvale is powered on and connected to the same network as this computer, then try again.</source>
        <translation>Stellen Sie sicher, dass ein Norvale eingeschaltet und mit demselben Netzwerk wie dieser Computer verbunden ist, und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <source>ID %1</source>
        <translation>ID %1</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Mediathek</translation>
    </message>
</context>
<context>
    <name>HelpPopup</name>
    <message>
        <source>Norplay plays HLS recordings produced by Norvale ATSC DVRs.

Getting started:
  • File ▸ Open... to play an .m3u8 from anywhere on disk
  • File ▸ Show ATSC-3 toggles whether ATSC-3 recordings appear in your libraries, local and remote (these will likely NOT be playable due to DRM and/or Dolby licensing restrictions)

Keyboard shortcuts:
  • Space — Play / pause
  • ← / → — Seek ±5 seconds
  • ↑ / ↓ — Volume ±5
  • M — Mute
  • F — Toggle fullscreen
  • Esc — Exit fullscreen, or toggle the library overlay
  • F1 — This help

Library: pick a top-level folder containing your Norvale recording subdirectories.</source>
        <translation>Norplay spielt HLS-Aufnahmen von Norvale-ATSC-Rekordern ab.

Erste Schritte:
  • Datei ▸ Öffnen... spielt eine .m3u8-Datei von einem beliebigen Ort auf der Festplatte ab
  • Datei ▸ ATSC-3 anzeigen legt fest, ob ATSC-3-Aufnahmen in Ihren Mediatheken erscheinen, lokal und auf Geräten (sie lassen sich wegen DRM- und/oder Dolby-Lizenzbeschränkungen wahrscheinlich NICHT abspielen)

Tastenkürzel:
  • Leertaste — Wiedergabe / Pause
  • ← / → — 5 Sekunden zurück / vor
  • ↑ / ↓ — Lautstärke ±5
  • M — Ton aus
  • F — Vollbild ein/aus
  • Esc — Vollbild beenden oder die Mediathek ein-/ausblenden
  • F1 — Diese Hilfe

Mediathek: Wählen Sie einen Ordner, der die Unterordner Ihrer Norvale-Aufnahmen enthält.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>LibraryView</name>
    <message>
        <source>Choose recordings folder</source>
        <translation>Aufnahmeordner wählen</translation>
    </message>
    <message>
        <source>← Back to video</source>
        <translation>← Zurück zum Video</translation>
    </message>
    <message>
        <source>Library</source>
        <translation>Mediathek</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Choose Folder…</source>
        <translation>Ordner wählen…</translation>
    </message>
    <message>
        <source>Search recordings…</source>
        <translation>Aufnahmen durchsuchen…</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Suche löschen</translation>
    </message>
    <message>
        <source>Select Recordings Library</source>
        <translation>Mediathek auswählen</translation>
    </message>
    <message>
        <source>Choose a folder containing your Norvale recording subdirectories. Each subdirectory should hold an HLS playlist plus the matching sv_metadata.db file.</source>
        <translation>Wählen Sie einen Ordner, der die Unterordner Ihrer Norvale-Aufnahmen enthält. Jeder Unterordner sollte eine HLS-Wiedergabeliste und die passende Datei sv_metadata.db enthalten.</translation>
    </message>
    <message>
        <source>No recordings found</source>
        <translation>Keine Aufnahmen gefunden</translation>
    </message>
    <message>
        <source>Make sure the chosen folder&apos;s subdirectories each contain a sv_metadata.db file.</source>
        <translation>Stellen Sie sicher, dass jeder Unterordner des gewählten Ordners eine Datei sv_metadata.db enthält.</translation>
    </message>
    <message>
        <source>No recordings match &quot;%1&quot;</source>
        <translation>Keine Aufnahmen passen zu „%1“</translation>
    </message>
    <message>
        <source>No recordings match the current filters</source>
        <translation>Keine Aufnahmen passen zu den aktuellen Filtern</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Show ATSC-3</source>
        <translation>ATSC-3 &amp;anzeigen</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Video</source>
        <translation>&amp;Video</translation>
    </message>
    <message>
        <source>&amp;Fullscreen</source>
        <translation>&amp;Vollbild</translation>
    </message>
    <message>
        <source>&amp;Audio</source>
        <translation>&amp;Audio</translation>
    </message>
    <message>
        <source>&amp;Track</source>
        <translation>&amp;Tonspur</translation>
    </message>
    <message>
        <source>&amp;Library</source>
        <translation>&amp;Mediathek</translation>
    </message>
    <message>
        <source>&amp;Local Recordings</source>
        <translation>&amp;Lokale Aufnahmen</translation>
    </message>
    <message>
        <source>&amp;Norvale Devices…</source>
        <translation>&amp;Norvale-Geräte…</translation>
    </message>
    <message>
        <source>&amp;Remote Control</source>
        <translation>&amp;Fernbedienung</translation>
    </message>
    <message>
        <source>&amp;Disconnect from Norvale</source>
        <translation>Von Norvale &amp;trennen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Open HLS playlist</source>
        <translation>HLS-Wiedergabeliste öffnen</translation>
    </message>
    <message>
        <source>HLS Playlist (*.m3u8);;All files (*)</source>
        <translation>HLS-Wiedergabeliste (*.m3u8);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>PlaylistGenPopup</name>
    <message>
        <source>Generating playlists…</source>
        <translation>Wiedergabelisten werden erstellt…</translation>
    </message>
    <message>
        <source>Generation failed</source>
        <translation>Erstellung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>PlaylistGenerator</name>
    <message>
        <source>refusing to write %1: a symbolic link or something other than a regular file is in its place</source>
        <translation>%1 wird nicht geschrieben: An seiner Stelle steht eine symbolische Verknüpfung oder etwas anderes als eine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>read ranges (type=%1, track=%2): %3</source>
        <translation>Fragmentbereiche lesen (type=%1, track=%2): %3</translation>
    </message>
    <message>
        <source>no row in flow for type=%1, track=%2</source>
        <translation>keine Zeile in flow für type=%1, track=%2</translation>
    </message>
    <message>
        <source>extract init (type=%1, track=%2): %3</source>
        <translation>Init-Segment auslesen (type=%1, track=%2): %3</translation>
    </message>
    <message>
        <source>open init file %1 for write: %2</source>
        <translation>Init-Datei %1 zum Schreiben öffnen: %2</translation>
    </message>
    <message>
        <source>write init file %1: %2</source>
        <translation>Init-Datei %1 schreiben: %2</translation>
    </message>
    <message>
        <source>%1 holds no whole fragment: the first ends past its %2 bytes</source>
        <translation>%1 enthält kein vollständiges Fragment: Das erste endet hinter ihren %2 Bytes</translation>
    </message>
    <message>
        <source>fragment %1 of %2 starts at byte %3, outside the file of %4 bytes</source>
        <translation>Fragment %1 von %2 beginnt bei Byte %3, außerhalb der Datei mit %4 Bytes</translation>
    </message>
    <message>
        <source>fragment %1 of %2 starts at byte %3, not after fragment %4 at byte %5</source>
        <translation>Fragment %1 von %2 beginnt bei Byte %3, nicht nach Fragment %4 bei Byte %5</translation>
    </message>
    <message>
        <source>no video1 file in %1</source>
        <translation>keine Datei video1 in %1</translation>
    </message>
    <message>
        <source>no audio&lt;N&gt; files in %1</source>
        <translation>keine Dateien audio&lt;N&gt; in %1</translation>
    </message>
    <message>
        <source>open %1: %2</source>
        <translation>%1 öffnen: %2</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>Datei nicht vorhanden</translation>
    </message>
    <message>
        <source>open %1: its companion file %2 is a symbolic link</source>
        <translation>%1 öffnen: Die zugehörige Datei %2 ist eine symbolische Verknüpfung</translation>
    </message>
    <message>
        <source>list audio tracks: %1</source>
        <translation>Tonspuren auflisten: %1</translation>
    </message>
    <message>
        <source>audio track %1: no audio%1 file on disk</source>
        <translation>Tonspur %1: keine Datei audio%1 auf dem Datenträger</translation>
    </message>
    <message>
        <source>unknown exception</source>
        <translation>unbekannte Ausnahme</translation>
    </message>
    <message>
        <source>ts file %1 missing or empty</source>
        <translation>TS-Datei %1 fehlt oder ist leer</translation>
    </message>
    <message>
        <source>open %1 for write: %2</source>
        <translation>%1 zum Schreiben öffnen: %2</translation>
    </message>
    <message>
        <source>write %1: %2</source>
        <translation>%1 schreiben: %2</translation>
    </message>
</context>
<context>
    <name>ReadConnection</name>
    <message>
        <source>the database has an interrupted write that could not be rolled back in a copy</source>
        <translation>die Datenbank enthält einen unterbrochenen Schreibvorgang, der sich in einer Kopie nicht zurücknehmen ließ</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>%1h %2m</source>
        <extracomment>A recording&apos;s length in hours and minutes, as in &quot;1h 30m&quot;</extracomment>
        <translation>%1 Std. %2 Min.</translation>
    </message>
    <message>
        <source>%1m</source>
        <extracomment>A recording&apos;s length under an hour, as in &quot;45m&quot;</extracomment>
        <translation>%1 Min.</translation>
    </message>
    <message>
        <source>C</source>
        <extracomment>The locale (language_COUNTRY) whose day and month names dates use; &quot;C&quot; is English</extracomment>
        <translation>de_DE</translation>
    </message>
    <message>
        <source>MMM d, yyyy</source>
        <extracomment>Date of a recording in the lists (a Qt date format)</extracomment>
        <translation>d. MMM yyyy</translation>
    </message>
    <message>
        <source>ddd, MMM d, yyyy h:mm AP</source>
        <extracomment>Date and time of a recording in its details (a Qt date format)</extracomment>
        <translation>ddd, d. MMM yyyy, HH:mm</translation>
    </message>
</context>
<context>
    <name>RemoteDeviceModel</name>
    <message>
        <source>%1 Tuners</source>
        <translation>%1 Tuner</translation>
    </message>
</context>
<context>
    <name>RemoteDownload</name>
    <message>
        <source>This recording can&apos;t be downloaded (its folder name on the device can&apos;t be used as a folder name here).</source>
        <translation>Diese Aufnahme kann nicht heruntergeladen werden (ihr Ordnername auf dem Gerät lässt sich hier nicht als Ordnername verwenden).</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Cannot download %1: %2</source>
        <translation>%1 kann nicht heruntergeladen werden: %2</translation>
    </message>
    <message>
        <source>Incomplete download of %1: got %2 bytes, server reported %3</source>
        <translation>Unvollständiger Download von %1: %2 Bytes erhalten, das Gerät meldete %3</translation>
    </message>
    <message>
        <source>Write failed for %1: %2</source>
        <translation>Schreiben von %1 fehlgeschlagen: %2</translation>
    </message>
    <message>
        <source>Open downloaded metadata: %1</source>
        <translation>Heruntergeladene Metadaten öffnen: %1</translation>
    </message>
    <message>
        <source>Read audio tracks: %1</source>
        <translation>Tonspuren lesen: %1</translation>
    </message>
    <message>
        <source>Recording metadata lists no audio tracks.</source>
        <translation>Die Metadaten der Aufnahme nennen keine Tonspuren.</translation>
    </message>
    <message>
        <source>Could not create a staging folder in %1.</source>
        <translation>In %1 konnte kein Zwischenordner angelegt werden.</translation>
    </message>
    <message>
        <source>A folder named %1 already exists in the library.</source>
        <translation>In der Mediathek gibt es bereits einen Ordner namens %1.</translation>
    </message>
    <message>
        <source>Could not move the download into the library.</source>
        <translation>Der Download konnte nicht in die Mediathek verschoben werden.</translation>
    </message>
    <message>
        <source>A download is already in progress.</source>
        <translation>Es läuft bereits ein Download.</translation>
    </message>
    <message>
        <source>This recording can&apos;t be downloaded (no source path).</source>
        <translation>Diese Aufnahme kann nicht heruntergeladen werden (kein Quellpfad).</translation>
    </message>
    <message>
        <source>Choose a local library folder first (Library ▸ Local Recordings).</source>
        <translation>Wählen Sie zuerst einen Ordner für die lokale Mediathek (Mediathek ▸ Lokale Aufnahmen).</translation>
    </message>
    <message>
        <source>“%1” is already in your local library.</source>
        <translation>„%1“ ist bereits in Ihrer lokalen Mediathek.</translation>
    </message>
    <message>
        <source>Downloading “%1”…</source>
        <translation>„%1“ wird heruntergeladen…</translation>
    </message>
    <message>
        <source>Cancelling…</source>
        <translation>Wird abgebrochen…</translation>
    </message>
    <message>
        <source>Download failed.</source>
        <translation>Download fehlgeschlagen.</translation>
    </message>
</context>
<context>
    <name>RemoteLibraryView</name>
    <message>
        <source>Downloaded “%1” to your local library.</source>
        <translation>„%1“ wurde in Ihre lokale Mediathek heruntergeladen.</translation>
    </message>
    <message>
        <source>Back to devices</source>
        <translation>Zurück zu den Geräten</translation>
    </message>
    <message>
        <source>Recordings</source>
        <translation>Aufnahmen</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Loading recordings…</source>
        <translation>Aufnahmen werden geladen…</translation>
    </message>
    <message>
        <source>Couldn&apos;t load recordings</source>
        <translation>Aufnahmen konnten nicht geladen werden</translation>
    </message>
    <message>
        <source>No recordings match the current filters</source>
        <translation>Keine Aufnahmen passen zu den aktuellen Filtern</translation>
    </message>
    <message>
        <source>No recordings</source>
        <translation>Keine Aufnahmen</translation>
    </message>
    <message>
        <source>Every recording on this device is ATSC-3. Turn on File ▸ Show ATSC-3 to see them.</source>
        <translation>Alle Aufnahmen auf diesem Gerät sind ATSC-3. Schalten Sie Datei ▸ ATSC-3 anzeigen ein, um sie zu sehen.</translation>
    </message>
    <message>
        <source>This device has no recordings to show.</source>
        <translation>Auf diesem Gerät gibt es keine Aufnahmen zum Anzeigen.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>(untitled)</source>
        <translation>(ohne Titel)</translation>
    </message>
    <message>
        <source>Download to local library</source>
        <translation>In die lokale Mediathek herunterladen</translation>
    </message>
    <message>
        <source>Cancel download</source>
        <translation>Download abbrechen</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>Details</translation>
    </message>
</context>
<context>
    <name>RemotePlayback</name>
    <message>
        <source>DVR_START returned no playback URL</source>
        <translation>DVR_START lieferte keine Wiedergabe-URL</translation>
    </message>
    <message>
        <source>The device returned a playback address that is not an http or https URL.</source>
        <translation>Das Gerät lieferte eine Wiedergabeadresse, die keine http- oder https-URL ist.</translation>
    </message>
</context>
<context>
    <name>ResumePopup</name>
    <message>
        <source>Resume playback?</source>
        <translation>Wiedergabe fortsetzen?</translation>
    </message>
    <message>
        <source>Saved at %1</source>
        <translation>Gespeichert bei %1</translation>
    </message>
    <message>
        <source>Resume from %1</source>
        <translation>Ab %1 fortsetzen</translation>
    </message>
    <message>
        <source>Start from beginning</source>
        <translation>Von vorn beginnen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Audio Track</source>
        <translation>Tonspur</translation>
    </message>
    <message>
        <source>No audio tracks available</source>
        <translation>Keine Tonspuren verfügbar</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Seitenverhältnis</translation>
    </message>
    <message>
        <source>Subtitle</source>
        <translation>Untertitel</translation>
    </message>
    <message>
        <source>Show subtitles</source>
        <translation>Untertitel anzeigen</translation>
    </message>
    <message>
        <source>No subtitles available</source>
        <translation>Keine Untertitel verfügbar</translation>
    </message>
</context>
<context>
    <name>SleepInhibitor</name>
    <message>
        <source>Playing a recording</source>
        <translation>Spielt eine Aufnahme ab</translation>
    </message>
</context>
<context>
    <name>SvpStatus</name>
    <message>
        <source>SVP request completed successfully</source>
        <translation>SVP-Anfrage erfolgreich abgeschlossen</translation>
    </message>
    <message>
        <source>Generic failure indication</source>
        <translation>Allgemeiner Fehler</translation>
    </message>
    <message>
        <source>Remote device is serving the maximum number of clients</source>
        <translation>Das Gerät bedient bereits die höchstmögliche Zahl von Clients</translation>
    </message>
    <message>
        <source>SVP_API_XXX value in message not recognized/supported</source>
        <translation>SVP_API_XXX-Wert in der Nachricht nicht erkannt/unterstützt</translation>
    </message>
    <message>
        <source>Remote device is loading the play database</source>
        <translation>Das Gerät lädt gerade die Wiedergabedatenbank</translation>
    </message>
    <message>
        <source>Requested entry not found</source>
        <translation>Angeforderter Eintrag nicht gefunden</translation>
    </message>
    <message>
        <source>Recording has no data</source>
        <translation>Die Aufnahme enthält keine Daten</translation>
    </message>
    <message>
        <source>Application is too old to allow decryption</source>
        <translation>Die Anwendung ist zu alt für die Entschlüsselung</translation>
    </message>
    <message>
        <source>Encrypted recording was not made on this device</source>
        <translation>Die verschlüsselte Aufnahme wurde nicht auf diesem Gerät erstellt</translation>
    </message>
    <message>
        <source>Database query failed</source>
        <translation>Datenbankabfrage fehlgeschlagen</translation>
    </message>
    <message>
        <source>Remote play not allowed without a 14-day guide data subscription</source>
        <translation>Wiedergabe über das Netzwerk ist nur mit einem Abonnement für 14-Tage-Programmdaten erlaubt</translation>
    </message>
    <message>
        <source>Requested drive is not shared</source>
        <translation>Das angeforderte Laufwerk ist nicht freigegeben</translation>
    </message>
    <message>
        <source>Network failure</source>
        <translation>Netzwerkfehler</translation>
    </message>
    <message>
        <source>Unsupported protocol version</source>
        <translation>Nicht unterstützte Protokollversion</translation>
    </message>
    <message>
        <source>SVP message contains errors</source>
        <translation>Die SVP-Nachricht enthält Fehler</translation>
    </message>
    <message>
        <source>Response message doesn&apos;t match request</source>
        <translation>Die Antwort passt nicht zur Anfrage</translation>
    </message>
    <message>
        <source>Playback of recording not allowed</source>
        <translation>Wiedergabe der Aufnahme nicht erlaubt</translation>
    </message>
    <message>
        <source>Request is based on stale data</source>
        <translation>Die Anfrage beruht auf veralteten Daten</translation>
    </message>
    <message>
        <source>No free tuner is available to share</source>
        <translation>Kein freier Tuner zum Teilen verfügbar</translation>
    </message>
    <message>
        <source>Software is too old to allow DRM (currently 90 days)</source>
        <translation>Die Software ist zu alt für DRM (derzeit 90 Tage)</translation>
    </message>
    <message>
        <source>Device is not allowed to support DRM</source>
        <translation>Das Gerät darf DRM nicht unterstützen</translation>
    </message>
    <message>
        <source>Device is not enabled for remote DRM</source>
        <translation>Das Gerät ist nicht für DRM über das Netzwerk freigeschaltet</translation>
    </message>
    <message>
        <source>File is too large to transfer</source>
        <translation>Die Datei ist zu groß für die Übertragung</translation>
    </message>
    <message>
        <source>File transfer is cancelled</source>
        <translation>Die Dateiübertragung wurde abgebrochen</translation>
    </message>
    <message>
        <source>Recording is still active</source>
        <translation>Die Aufnahme läuft noch</translation>
    </message>
    <message>
        <source>Unexpected error from the device (code %1)</source>
        <translation>Unerwarteter Fehler vom Gerät (Code %1)</translation>
    </message>
</context>
<context>
    <name>SvpTransport</name>
    <message>
        <source>response payload too large: %1 bytes announced, limit %2</source>
        <translation>Nutzdaten der Antwort zu groß: %1 Bytes angekündigt, Grenze %2</translation>
    </message>
    <message>
        <source>compressed response payload too large: %1 bytes announced, limit %2</source>
        <translation>komprimierte Nutzdaten der Antwort zu groß: %1 Bytes angekündigt, Grenze %2</translation>
    </message>
    <message>
        <source>compressed response payload inflates past the limit of %1 bytes</source>
        <translation>komprimierte Nutzdaten der Antwort überschreiten entpackt die Grenze von %1 Bytes</translation>
    </message>
    <message>
        <source>no response header (timeout/closed)</source>
        <translation>kein Antwortkopf (Zeitüberschreitung/geschlossen)</translation>
    </message>
    <message>
        <source>bad response header (magic/size)</source>
        <translation>fehlerhafter Antwortkopf (Kennung/Größe)</translation>
    </message>
    <message>
        <source>truncated response payload</source>
        <translation>unvollständige Nutzdaten der Antwort</translation>
    </message>
    <message>
        <source>connect to %1:%2 failed: %3</source>
        <translation>Verbindung zu %1:%2 fehlgeschlagen: %3</translation>
    </message>
    <message>
        <source>send timed out</source>
        <translation>Zeitüberschreitung beim Senden</translation>
    </message>
    <message>
        <source>udp send failed: not an IP address: %1</source>
        <translation>UDP-Senden fehlgeschlagen: keine IP-Adresse: %1</translation>
    </message>
    <message>
        <source>udp send failed: %1</source>
        <translation>UDP-Senden fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>udp request timed out after %1ms</source>
        <translation>Zeitüberschreitung der UDP-Anfrage nach %1 ms</translation>
    </message>
    <message>
        <source>bad udp response</source>
        <translation>fehlerhafte UDP-Antwort</translation>
    </message>
</context>
<context>
    <name>VlcPlayer</name>
    <message>
        <source>Auto</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>16:9</source>
        <translation>16:9</translation>
    </message>
    <message>
        <source>4:3</source>
        <translation>4:3</translation>
    </message>
</context>
</TS>
