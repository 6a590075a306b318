<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name>EventLogModel</name>
    <message numerus="yes">
        <source>%n period(s) missed here</source>
        <translation>
            <numerusform>%n period missed here</numerusform>
            <numerusform>%n periods missed here</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n message(s) lost here</source>
        <translation>
            <numerusform>%n message lost here</numerusform>
            <numerusform>%n messages lost here</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>at least %n message(s) lost here</source>
        <translation>
            <numerusform>at least %n message lost here</numerusform>
            <numerusform>at least %n messages lost here</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TfrmEventLog</name>
    <message numerus="yes">
        <source>%n of the events shown have left the log since the pause</source>
        <translation>
            <numerusform>%n of the events shown has left the log since the pause</numerusform>
            <numerusform>%n of the events shown have left the log since the pause</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n event(s) have come since the pause</source>
        <translation>
            <numerusform>%n event has come since the pause</numerusform>
            <numerusform>%n events have come since the pause</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n earlier events have left the log</source>
        <translation>
            <numerusform>%n earlier event has left the log</numerusform>
            <numerusform>%n earlier events have left the log</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message numerus="yes">
        <source>Input overrun: %1 messages lost, %n period(s) missed</source>
        <translation>
            <numerusform>Input overrun: %1 messages lost, %n period missed</numerusform>
            <numerusform>Input overrun: %1 messages lost, %n periods missed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Input late: %n period(s) missed</source>
        <translation>
            <numerusform>Input late: %n period missed</numerusform>
            <numerusform>Input late: %n periods missed</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Input overrun: at least %1 messages lost, %n period(s) missed</source>
        <translation>
            <numerusform>Input overrun: at least %1 messages lost, %n period missed</numerusform>
            <numerusform>Input overrun: at least %1 messages lost, %n periods missed</numerusform>
        </translation>
    </message>
</context>
</TS>
