<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>EventLogModel</name>
    <message>
        <source>double trigger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poly Pressure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel Pressure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pitch Bend</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velocity of a note; of other messages their value: controller: value, program, pressure, or pitch bend 0..16383 (8192 at rest)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time (s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gap (ms)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velocity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flag</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n period(s) missed here</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) lost here</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>possible crosstalk from %1, %2 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>at least %n message(s) lost here</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>HistogramChart</name>
    <message>
        <source>Hits per velocity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velocity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velocity %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hits</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>KeyTableModel</name>
    <message>
        <source>always at maximum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double triggers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flag</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Keyboard</name>
    <message>
        <source>not played</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2, velocity %3 to %4, mean %5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, always at maximum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (note %2)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReportMemo</name>
    <message>
        <source>Save As...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SaveFile</name>
    <message>
        <source>Save Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not save &quot;%1&quot;:
%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TInterfaceForm</name>
    <message>
        <source>Choose MIDI Interface</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a MIDI interface from the list. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI Input Devices: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No MIDI interfaces found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <comment>shorter, where the caption and its glyph do not fit the button</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmAnalysis</name>
    <message>
        <source>Analysis</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmData</name>
    <message>
        <source>MIDI Velocity Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Right-click data to select and copy.   (max count/velocity = 10,000)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmEventLog</name>
    <message>
        <source>Event Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Key:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the events of one note number only; also set by a click on a key in Key Velocities</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;other messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-trigger &amp;window:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-trigger window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A second note on a key within this time is a double trigger; a soft note on another key within it may be crosstalk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save MIDI File...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 captured events were lost before the log took them in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save MIDI File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI files (*.mid);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n of the events shown have left the log since the pause</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>L&amp;earn</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the key to the next note struck; a note name such as D2 or Eb3, or a number, may also be typed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;hannel:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the events of one channel only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>K&amp;inds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the kinds of message shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show each message&apos;s bytes in hexadecimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Clear Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty the log, with the double triggers and crosstalk counted from it; the velocities counted stay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xport...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write the rows shown, as the filters choose them, to a CSV file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n event(s) have come since the pause</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>All channels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Rows Shown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n earlier events have left the log</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TfrmHistogram</name>
    <message>
        <source>Velocity Histogram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Count axis:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Linear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logarithmic</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note-offs (velocity 0): 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sounding note-ons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Count:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimum:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maximum:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mean:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Median:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard deviation:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Most frequent:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unique velocities:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note-offs (velocity 0): %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmKeys</name>
    <message>
        <source>Key Velocities</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colour: mean velocity, dark purple (soft) through green to yellow (hard). Bar: least to greatest velocity. Hatched: never played. &quot;!&quot;: always at maximum.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Possible &amp;crosstalk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Possible crosstalk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key struck first, the key that sounded softly just after it, and how often</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>Display in Hex</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Display in Decimal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Note ON Velocity:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;MENU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select/&amp;Open MIDI IN</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Clear Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View/Save &amp;Data...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velocity &amp;Histogram</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Key Velocities</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Event Log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export &amp;CSV...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About Oxtarel Quorvath</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About &amp;Qt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI In: None (please select)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI Interface (select/&amp;open)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI Error!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Interface did not respond. Deselecting.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI Error?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to open MIDI In.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI In: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI Interface (cl&amp;ose)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MIDI Closed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device gone: waiting for it to return</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input overrun: %1 messages lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CSV files (*.csv);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Oxtarel Quorvath</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oxtarel Quorvath %1

Counts the velocities of the notes played on one MIDI input and shows how they spread.

Licence: GNU General Public License, version 3 or later.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Input overrun: %1 messages lost, %n period(s) missed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Input late: %n period(s) missed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>No input named &apos;%1&apos;. The nearest listed is &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No input named &apos;%1&apos;, and none is listed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Input overrun: at least %1 messages lost, %n period(s) missed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Input overrun: at least %1 messages lost</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VelocityCell</name>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Velocity %1 (hexadecimal %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not hit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
