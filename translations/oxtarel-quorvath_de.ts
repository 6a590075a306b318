<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>EventLogModel</name>
    <message>
        <source>double trigger</source>
        <translation>Doppeltrigger</translation>
    </message>
    <message>
        <source>Note Off</source>
        <translation>Note-Off</translation>
    </message>
    <message>
        <source>Note On</source>
        <translation>Note-On</translation>
    </message>
    <message>
        <source>Poly Pressure</source>
        <translation>Poly-Aftertouch</translation>
    </message>
    <message>
        <source>Control Change</source>
        <translation>Controller</translation>
    </message>
    <message>
        <source>Program Change</source>
        <translation>Programmwechsel</translation>
    </message>
    <message>
        <source>Channel Pressure</source>
        <translation>Kanal-Aftertouch</translation>
    </message>
    <message>
        <source>Pitch Bend</source>
        <translation>Pitch-Bend</translation>
    </message>
    <message>
        <source>Velocity of a note; of other messages their value: controller: value, program, pressure, or pitch bend 0..16383 (8192 at rest)</source>
        <translation>Anschlagstärke einer Note; bei anderen Nachrichten ihr Wert: Controller: Wert, Programm, Druck oder Pitch-Bend 0..16383 (8192 in Ruhelage)</translation>
    </message>
    <message>
        <source>Time (s)</source>
        <translation>Zeit (s)</translation>
    </message>
    <message>
        <source>Gap (ms)</source>
        <translation>Abstand (ms)</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Velocity</source>
        <translation>Anschlagstärke</translation>
    </message>
    <message>
        <source>Flag</source>
        <translation>Hinweis</translation>
    </message>
    <message numerus="yes">
        <source>%n period(s) missed here</source>
        <translation>
            <numerusform>hier %n Periode verpasst</numerusform>
            <numerusform>hier %n Perioden verpasst</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) lost here</source>
        <translation>
            <numerusform>hier %n Nachricht verloren</numerusform>
            <numerusform>hier %n Nachrichten verloren</numerusform>
        </translation>
    </message>
    <message>
        <source>possible crosstalk from %1, %2 ms</source>
        <translation>mögliches Übersprechen von %1, %2 ms</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message numerus="yes">
        <source>at least %n message(s) lost here</source>
        <translation>
            <numerusform>hier mindestens %n Nachricht verloren</numerusform>
            <numerusform>hier mindestens %n Nachrichten verloren</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HistogramChart</name>
    <message>
        <source>Hits per velocity</source>
        <translation>Anschläge je Anschlagstärke</translation>
    </message>
    <message>
        <source>Velocity</source>
        <translation>Anschlagstärke</translation>
    </message>
    <message>
        <source>Hits</source>
        <translation>Anzahl</translation>
    </message>
    <message>
        <source>Velocity %1</source>
        <translation>Anschlagstärke %1</translation>
    </message>
    <message>
        <source>hit</source>
        <translation>Anschlag</translation>
    </message>
    <message>
        <source>hits</source>
        <translation>Anschläge</translation>
    </message>
</context>
<context>
    <name>KeyTableModel</name>
    <message>
        <source>always at maximum</source>
        <translation>immer am Maximum</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Hits</source>
        <translation>Anzahl</translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Range</source>
        <translation>Spanne</translation>
    </message>
    <message>
        <source>Double triggers</source>
        <translation>Doppeltrigger</translation>
    </message>
    <message>
        <source>Flag</source>
        <translation>Hinweis</translation>
    </message>
</context>
<context>
    <name>Keyboard</name>
    <message>
        <source>not played</source>
        <translation>nicht gespielt</translation>
    </message>
    <message>
        <source>%1 %2, velocity %3 to %4, mean %5</source>
        <translation>%1 %2, Anschlagstärke %3 bis %4, Mittel %5</translation>
    </message>
    <message>
        <source>hit</source>
        <translation>Anschlag</translation>
    </message>
    <message>
        <source>hits</source>
        <translation>Anschläge</translation>
    </message>
    <message>
        <source>, always at maximum</source>
        <translation>, immer am Maximum</translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation>Tastatur</translation>
    </message>
    <message>
        <source>%1 (note %2)</source>
        <translation>%1 (Note %2)</translation>
    </message>
</context>
<context>
    <name>ReportMemo</name>
    <message>
        <source>Save As...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Save Results</source>
        <translation>Ergebnisse speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation>Textdateien (*.txt);;Alle Dateien (*)</translation>
    </message>
</context>
<context>
    <name>SaveFile</name>
    <message>
        <source>Save Error</source>
        <translation>Fehler beim Speichern</translation>
    </message>
    <message>
        <source>Could not save &quot;%1&quot;:
%2</source>
        <translation>„%1“ konnte nicht gespeichert werden:
%2</translation>
    </message>
</context>
<context>
    <name>TInterfaceForm</name>
    <message>
        <source>Choose MIDI Interface</source>
        <translation>MIDI-Schnittstelle wählen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Select a MIDI interface from the list. </source>
        <translation>MIDI-Schnittstelle aus der Liste wählen. </translation>
    </message>
    <message>
        <source>MIDI Input Devices: </source>
        <translation>MIDI-Eingänge: </translation>
    </message>
    <message>
        <source>No MIDI interfaces found</source>
        <translation>Keine MIDI-Schnittstellen gefunden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>shorter, where the caption and its glyph do not fit the button</comment>
        <translation>Abbruch</translation>
    </message>
</context>
<context>
    <name>TfrmAnalysis</name>
    <message>
        <source>Analysis</source>
        <translation>Analyse</translation>
    </message>
</context>
<context>
    <name>TfrmData</name>
    <message>
        <source>MIDI Velocity Results</source>
        <translation>Ergebnisse der MIDI-Anschlagstärken</translation>
    </message>
    <message>
        <source>Right-click data to select and copy.   (max count/velocity = 10,000)</source>
        <translation>Rechtsklick zum Auswählen und Kopieren.   (max. Anzahl je Stärke = 10.000)</translation>
    </message>
</context>
<context>
    <name>TfrmEventLog</name>
    <message>
        <source>Event Log</source>
        <translation>Ereignisprotokoll</translation>
    </message>
    <message>
        <source>&amp;Key:</source>
        <translation>&amp;Taste:</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Taste</translation>
    </message>
    <message>
        <source>Show the events of one note number only; also set by a click on a key in Key Velocities</source>
        <translation>Nur die Ereignisse einer Notennummer zeigen; auch durch einen Klick auf eine Taste in „Anschlagstärken je Taste“ gesetzt</translation>
    </message>
    <message>
        <source>All keys</source>
        <translation>Alle Tasten</translation>
    </message>
    <message>
        <source>Show &amp;other messages</source>
        <translation>&amp;Andere Nachrichten zeigen</translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message>
        <source>Double-trigger &amp;window:</source>
        <translation>&amp;Fenster für Doppeltrigger:</translation>
    </message>
    <message>
        <source>Double-trigger window</source>
        <translation>Fenster für Doppeltrigger</translation>
    </message>
    <message>
        <source>A second note on a key within this time is a double trigger; a soft note on another key within it may be crosstalk</source>
        <translation>Ein zweiter Anschlag derselben Taste innerhalb dieser Zeit ist ein Doppeltrigger; ein leiser Anschlag einer anderen Taste innerhalb dieser Zeit kann Übersprechen sein</translation>
    </message>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>&amp;Save MIDI File...</source>
        <translation>MIDI-Datei &amp;speichern...</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>Ereignisse</translation>
    </message>
    <message>
        <source>%1 captured events were lost before the log took them in</source>
        <translation>%1 erfasste Ereignisse gingen verloren, bevor das Protokoll sie aufnahm</translation>
    </message>
    <message>
        <source>Save MIDI File</source>
        <translation>MIDI-Datei speichern</translation>
    </message>
    <message>
        <source>MIDI files (*.mid);;All files (*)</source>
        <translation>MIDI-Dateien (*.mid);;Alle Dateien (*)</translation>
    </message>
    <message numerus="yes">
        <source>%n of the events shown have left the log since the pause</source>
        <translation>
            <numerusform>%n angezeigtes Ereignis ist seit der Pause aus dem Protokoll gefallen</numerusform>
            <numerusform>%n angezeigte Ereignisse sind seit der Pause aus dem Protokoll gefallen</numerusform>
        </translation>
    </message>
    <message>
        <source>L&amp;earn</source>
        <translation>&amp;Lernen</translation>
    </message>
    <message>
        <source>Set the key to the next note struck; a note name such as D2 or Eb3, or a number, may also be typed</source>
        <translation>Die Taste auf die nächste angeschlagene Note setzen; ein Notenname wie D2 oder Eb3 oder eine Nummer kann auch eingegeben werden</translation>
    </message>
    <message>
        <source>C&amp;hannel:</source>
        <translation>&amp;Kanal:</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Show the events of one channel only</source>
        <translation>Nur die Ereignisse eines Kanals zeigen</translation>
    </message>
    <message>
        <source>K&amp;inds</source>
        <translation>&amp;Nachrichtenarten</translation>
    </message>
    <message>
        <source>Choose the kinds of message shown</source>
        <translation>Die gezeigten Nachrichtenarten wählen</translation>
    </message>
    <message>
        <source>Show &amp;bytes</source>
        <translation>&amp;Bytes zeigen</translation>
    </message>
    <message>
        <source>Show each message&apos;s bytes in hexadecimal</source>
        <translation>Die Bytes jeder Nachricht hexadezimal zeigen</translation>
    </message>
    <message>
        <source>&amp;Clear Log</source>
        <translation>Protokoll l&amp;eeren</translation>
    </message>
    <message>
        <source>Empty the log, with the double triggers and crosstalk counted from it; the velocities counted stay</source>
        <translation>Das Protokoll leeren, mit den daraus gezählten Doppeltriggern und dem Übersprechen; die gezählten Anschlagstärken bleiben</translation>
    </message>
    <message>
        <source>E&amp;xport...</source>
        <translation>E&amp;xportieren...</translation>
    </message>
    <message>
        <source>Write the rows shown, as the filters choose them, to a CSV file</source>
        <translation>Die gezeigten Zeilen, wie die Filter sie wählen, in eine CSV-Datei schreiben</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopieren</translation>
    </message>
    <message numerus="yes">
        <source>%n event(s) have come since the pause</source>
        <translation>
            <numerusform>%n Ereignis ist seit der Pause eingegangen</numerusform>
            <numerusform>%n Ereignisse sind seit der Pause eingegangen</numerusform>
        </translation>
    </message>
    <message>
        <source>All channels</source>
        <translation>Alle Kanäle</translation>
    </message>
    <message>
        <source>Export Rows Shown</source>
        <translation>Gezeigte Zeilen exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message numerus="yes">
        <source>%n earlier events have left the log</source>
        <translation>
            <numerusform>%n älteres Ereignis ist aus dem Protokoll gefallen</numerusform>
            <numerusform>%n ältere Ereignisse sind aus dem Protokoll gefallen</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TfrmHistogram</name>
    <message>
        <source>Velocity Histogram</source>
        <translation>Histogramm der Anschlagstärken</translation>
    </message>
    <message>
        <source>Count axis:</source>
        <translation>Anzahl-Achse:</translation>
    </message>
    <message>
        <source>Linear</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>Logarithmic</source>
        <translation>Logarithmisch</translation>
    </message>
    <message>
        <source>Note-offs (velocity 0): 0</source>
        <translation>Note-Offs (Anschlagstärke 0): 0</translation>
    </message>
    <message>
        <source>Sounding note-ons</source>
        <translation>Klingende Note-Ons</translation>
    </message>
    <message>
        <source>Count:</source>
        <translation>Anzahl:</translation>
    </message>
    <message>
        <source>Minimum:</source>
        <translation>Minimum:</translation>
    </message>
    <message>
        <source>Maximum:</source>
        <translation>Maximum:</translation>
    </message>
    <message>
        <source>Mean:</source>
        <translation>Mittelwert:</translation>
    </message>
    <message>
        <source>Median:</source>
        <translation>Median:</translation>
    </message>
    <message>
        <source>Standard deviation:</source>
        <translation>Standardabweichung:</translation>
    </message>
    <message>
        <source>Most frequent:</source>
        <translation>Häufigster Wert:</translation>
    </message>
    <message>
        <source>Unique velocities:</source>
        <translation>Verschiedene Anschlagstärken:</translation>
    </message>
    <message>
        <source>Note-offs (velocity 0): %1</source>
        <translation>Note-Offs (Anschlagstärke 0): %1</translation>
    </message>
</context>
<context>
    <name>TfrmKeys</name>
    <message>
        <source>Key Velocities</source>
        <translation>Anschlagstärken je Taste</translation>
    </message>
    <message>
        <source>Colour: mean velocity, dark purple (soft) through green to yellow (hard). Bar: least to greatest velocity. Hatched: never played. &quot;!&quot;: always at maximum.</source>
        <translation>Farbe: mittlere Anschlagstärke, Dunkelviolett (leise) über Grün bis Gelb (laut). Balken: kleinste bis größte Anschlagstärke. Schraffiert: nie gespielt. „!“: immer am Maximum.</translation>
    </message>
    <message>
        <source>Keys</source>
        <translation>Tasten</translation>
    </message>
    <message>
        <source>Possible &amp;crosstalk</source>
        <translation>&amp;Mögliches Übersprechen</translation>
    </message>
    <message>
        <source>Possible crosstalk</source>
        <translation>Mögliches Übersprechen</translation>
    </message>
    <message>
        <source>The key struck first, the key that sounded softly just after it, and how often</source>
        <translation>Die zuerst angeschlagene Taste, die kurz danach leise erklingende Taste und wie oft</translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Display in Hex</source>
        <translation>Hexadezimal anzeigen</translation>
    </message>
    <message>
        <source>Display in Decimal</source>
        <translation>Dezimal anzeigen</translation>
    </message>
    <message>
        <source>Last Note ON Velocity:</source>
        <translation>Letzte Anschlagstärke:</translation>
    </message>
    <message>
        <source>&amp;MENU</source>
        <translation>&amp;MENÜ</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Select/&amp;Open MIDI IN</source>
        <translation>MIDI-Eingang &amp;wählen/öffnen</translation>
    </message>
    <message>
        <source>&amp;Clear Data</source>
        <translation>Daten &amp;löschen</translation>
    </message>
    <message>
        <source>View/Save &amp;Data...</source>
        <translation>&amp;Daten anzeigen/speichern...</translation>
    </message>
    <message>
        <source>Velocity &amp;Histogram</source>
        <translation>&amp;Histogramm der Anschlagstärken</translation>
    </message>
    <message>
        <source>&amp;Key Velocities</source>
        <translation>Anschlagstärken je &amp;Taste</translation>
    </message>
    <message>
        <source>&amp;Event Log</source>
        <translation>&amp;Ereignisprotokoll</translation>
    </message>
    <message>
        <source>Export &amp;CSV...</source>
        <translation>Als &amp;CSV exportieren...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;About Oxtarel Quorvath</source>
        <translation>Ü&amp;ber Oxtarel Quorvath</translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation>Über &amp;Qt</translation>
    </message>
    <message>
        <source>MIDI In: None (please select)</source>
        <translation>MIDI-Eingang: keiner (bitte wählen)</translation>
    </message>
    <message>
        <source>MIDI Interface (select/&amp;open)</source>
        <translation>MIDI-Schnittstelle (&amp;wählen/öffnen)</translation>
    </message>
    <message>
        <source>MIDI Error!</source>
        <translation>MIDI-Fehler!</translation>
    </message>
    <message>
        <source>Interface did not respond. Deselecting.</source>
        <translation>Die Schnittstelle antwortet nicht. Die Auswahl wird aufgehoben.</translation>
    </message>
    <message>
        <source>MIDI Error?</source>
        <translation>MIDI-Fehler?</translation>
    </message>
    <message>
        <source>Unable to open MIDI In.</source>
        <translation>Der MIDI-Eingang lässt sich nicht öffnen.</translation>
    </message>
    <message>
        <source>MIDI In: %1</source>
        <translation>MIDI-Eingang: %1</translation>
    </message>
    <message>
        <source>MIDI Open</source>
        <translation>MIDI geöffnet</translation>
    </message>
    <message>
        <source>MIDI Interface (cl&amp;ose)</source>
        <translation>MIDI-Schnittstelle (&amp;schließen)</translation>
    </message>
    <message>
        <source>MIDI Closed</source>
        <translation>MIDI geschlossen</translation>
    </message>
    <message>
        <source>Device gone: waiting for it to return</source>
        <translation>Gerät getrennt: warte auf Rückkehr</translation>
    </message>
    <message>
        <source>Input overrun: %1 messages lost</source>
        <translation>Überlauf: %1 Nachrichten verloren</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Als CSV exportieren</translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation>CSV-Dateien (*.csv);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>About Oxtarel Quorvath</source>
        <translation>Über Oxtarel Quorvath</translation>
    </message>
    <message>
        <source>Oxtarel Quorvath %1

Counts the velocities of the notes played on one MIDI input and shows how they spread.

Licence: GNU General Public License, version 3 or later.</source>
        <translation>Oxtarel Quorvath %1

Zählt die Anschlagstärken der Noten, die auf einem MIDI-Eingang gespielt werden, und zeigt, wie sie sich verteilen.

Lizenz: GNU General Public License, Version 3 oder später.</translation>
    </message>
    <message numerus="yes">
        <source>Input overrun: %1 messages lost, %n period(s) missed</source>
        <translation>
            <numerusform>Überlauf: %1 Nachrichten verloren, %n Periode verpasst</numerusform>
            <numerusform>Überlauf: %1 Nachrichten verloren, %n Perioden verpasst</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Input late: %n period(s) missed</source>
        <translation>
            <numerusform>Eingang zu spät: %n Periode verpasst</numerusform>
            <numerusform>Eingang zu spät: %n Perioden verpasst</numerusform>
        </translation>
    </message>
    <message>
        <source>No input named &apos;%1&apos;. The nearest listed is &apos;%2&apos;.</source>
        <translation>Kein Eingang heißt „%1“. Der ähnlichste aufgeführte Eingang ist „%2“.</translation>
    </message>
    <message>
        <source>No input named &apos;%1&apos;, and none is listed.</source>
        <translation>Kein Eingang heißt „%1“, und keiner ist aufgeführt.</translation>
    </message>
    <message numerus="yes">
        <source>Input overrun: at least %1 messages lost, %n period(s) missed</source>
        <translation>
            <numerusform>Überlauf: mindestens %1 Nachrichten verloren, %n Periode verpasst</numerusform>
            <numerusform>Überlauf: mindestens %1 Nachrichten verloren, %n Perioden verpasst</numerusform>
        </translation>
    </message>
    <message>
        <source>Input overrun: at least %1 messages lost</source>
        <translation>Überlauf: mindestens %1 Nachrichten verloren</translation>
    </message>
</context>
<context>
    <name>VelocityCell</name>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Note off</source>
        <translation>Note-Off</translation>
    </message>
    <message>
        <source>Velocity %1 (hexadecimal %2)</source>
        <translation>Anschlagstärke %1 (hexadezimal %2)</translation>
    </message>
    <message>
        <source>not hit</source>
        <translation>nicht angeschlagen</translation>
    </message>
    <message>
        <source>hit</source>
        <translation>angeschlagen</translation>
    </message>
</context>
</TS>
