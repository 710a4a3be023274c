<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ArchivePrint</name>
    <message numerus="yes">
        <source>Not counted: %n void record(s), differences %1</source>
        <translation>
            <numerusform>Not counted: %n void record, differences %1</numerusform>
            <numerusform>Not counted: %n void records, differences %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ArchiveWindow</name>
    <message numerus="yes">
        <source>%n records; first readings %1, second readings %2, differences %3</source>
        <translation>
            <numerusform>%n record; first readings %1, second readings %2, differences %3</numerusform>
            <numerusform>%n records; first readings %1, second readings %2, differences %3</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>not counted: %n void record(s), differences %1</source>
        <translation>
            <numerusform>not counted: %n void record, differences %1</numerusform>
            <numerusform>not counted: %n void records, differences %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CentralArchive</name>
    <message numerus="yes">
        <source>%n desk(s) that fed the centre before are bound to no archive or login yet: the first archive to push under each name takes it, unless you bind the name to its login first (central bind NAME LOGIN)</source>
        <translation>
            <numerusform>%n desk that fed the centre before is bound to no archive or login yet: the first archive to push under its name takes it, unless you bind the name to its login first (central bind NAME LOGIN)</numerusform>
            <numerusform>%n desks that fed the centre before are bound to no archive or login yet: the first archive to push under each name takes it, unless you bind the name to its login first (central bind NAME LOGIN)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CentralArchiveDialog</name>
    <message numerus="yes">
        <source>Connected: the central archive holds %n record(s); desks: %1.</source>
        <translation>
            <numerusform>Connected: the central archive holds %n record; desks: %1.</numerusform>
            <numerusform>Connected: the central archive holds %n records; desks: %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ChainReport</name>
    <message numerus="yes">
        <source>and %n more problem(s)</source>
        <translation>
            <numerusform>and %n more problem</numerusform>
            <numerusform>and %n more problems</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>not ok: %n problem(s) in %1 records and events</source>
        <translation>
            <numerusform>not ok: %n problem in %1 records and events</numerusform>
            <numerusform>not ok: %n problems in %1 records and events</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message numerus="yes">
        <source>; %n of its records already archived</source>
        <translation>
            <numerusform>; %n of its records already archived</numerusform>
            <numerusform>; %n of its records already archived</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ostra::RecordKeeper</name>
    <message numerus="yes">
        <source> %n records wait here and are archived once the archive can be written.</source>
        <translation>
            <numerusform> %n record waits here and is archived once the archive can be written.</numerusform>
            <numerusform> %n records wait here and are archived once the archive can be written.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Central archive unreachable since %1, %n records waiting.</source>
        <translation>
            <numerusform>Central archive unreachable since %1, %n record waiting.</numerusform>
            <numerusform>Central archive unreachable since %1, %n records waiting.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Central archive refuses this desk&apos;s records: %1 %n records waiting.</source>
        <translation>
            <numerusform>Central archive refuses this desk&apos;s records: %1 %n record waiting.</numerusform>
            <numerusform>Central archive refuses this desk&apos;s records: %1 %n records waiting.</numerusform>
        </translation>
    </message>
</context>
</TS>
