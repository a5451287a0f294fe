// SPDX-FileCopyrightText: 2026 The Norvale player developers
// SPDX-License-Identifier: MIT

.pragma library

// Texts and fields of a recording as every view shows them.

// A time on a clock face from whole seconds: "--:--" when negative (unknown); h:mm:ss from one
// hour on, m:ss below (65 gives 1:05, 3725 gives 1:02:05).
function clock(totalSeconds) {
    if (totalSeconds < 0)
        return "--:--"
    const s = Math.floor(totalSeconds)
    const hours = Math.floor(s / 3600)
    const minutes = Math.floor((s % 3600) / 60)
    const seconds = s % 60
    const ss = (seconds < 10 ? "0" : "") + seconds
    if (hours > 0)
        return hours + ":" + (minutes < 10 ? "0" : "") + minutes + ":" + ss
    return minutes + ":" + ss
}

// The length of a recording in lists: empty when missing or not positive; otherwise hours and
// minutes, the minutes rounded (halves up). Rounding happens on the whole length, so 7170 s
// reads 2h 0m.
function duration(secs) {
    if (secs === undefined || secs === null || !(secs > 0))
        return ""
    const totalMinutes = Math.round(secs / 60)
    const h = Math.floor(totalMinutes / 60)
    const m = totalMinutes % 60
    if (h > 0) {
        //: A recording's length in hours and minutes, as in "1h 30m"
        return qsTr("%1h %2m").arg(h).arg(m)
    }
    //: A recording's length under an hour, as in "45m"
    return qsTr("%1m").arg(m)
}

// A date or date and time in the language of the texts: the translation names the locale whose
// day and month names, and whose AM/PM, the format takes. The untranslated texts keep the names
// of the C locale, whatever the system's locale is.
function formatDate(value, format) {
    const date = value instanceof Date ? value : new Date(value)
    //: The locale (language_COUNTRY) whose day and month names dates use; "C" is English
    return date.toLocaleString(Qt.locale(qsTr("C")), format)
}

// The day a recording was made, as the lists show it.
function listDate(value) {
    //: Date of a recording in the lists (a Qt date format)
    return formatDate(value, qsTr("MMM d, yyyy"))
}

// The day and time a recording was made, as its details show them.
function detailsDate(value) {
    //: Date and time of a recording in its details (a Qt date format)
    return formatDate(value, qsTr("ddd, MMM d, yyyy h:mm AP"))
}

// The fields of the details popup: the key in a list row or metadata map, and the popup's
// property that shows it. Text fields show a missing value as empty text.
const detailFields = [
    { key: "name", property: "recordingName", text: true },
    { key: "title", property: "recordingTitle", text: true },
    { key: "seasonEpisode", property: "recordingSeasonEpisode", text: true },
    { key: "channel", property: "recordingChannel", text: true },
    { key: "description", property: "recordingDescription", text: true },
    { key: "path", property: "recordingPath", text: true },
    { key: "recordedAt", property: "recordingRecordedAt", text: false },
    { key: "posterUrl", property: "recordingPosterUrl", text: false }
]

// The detail fields of a list row (or any object with those members) as a plain map.
function details(row) {
    const out = {}
    for (const f of detailFields)
        out[f.key] = row[f.key]
    return out
}

// The detail fields of a box's row: a recording on a box has no local folder, so the popup
// shows no location for it.
function remoteDetails(row) {
    const out = details(row)
    delete out.path
    return out
}

// Fills the details popup from a metadata map; missing keys give empty texts, no date and no
// poster.
function fillDetails(popup, meta) {
    const m = meta ? meta : {}
    for (const f of detailFields) {
        const v = m[f.key]
        if (f.text)
            popup[f.property] = v === undefined || v === null ? "" : String(v)
        else if (f.key === "recordedAt")
            popup[f.property] = v === undefined ? null : v
        else
            popup[f.property] = v ? v : ""
    }
}
