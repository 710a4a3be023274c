<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name>AboutBox</name>
    <message>
        <source>About Ostra12</source>
        <translation>درباره Ostra12</translation>
    </message>
    <message>
        <source>Ostra12 %1</source>
        <translation>Ostra12 %1</translation>
    </message>
    <message>
        <source>Built %1.
SHA-256 of this program: %2
%3</source>
        <translation>ساخته %1.
SHA-256 این برنامه: %2
%3</translation>
    </message>
    <message>
        <source>cannot be read</source>
        <translation>خوانده نمی‌شود</translation>
    </message>
    <message>
        <source>SHA-256 of %1:
%2

Qt %3</source>
        <translation>SHA-256 فایل %1:
%2

Qt %3</translation>
    </message>
</context>
<context>
    <name>ArchiveExport</name>
    <message>
        <source>cannot read the archive: %1</source>
        <translation>بایگانی خوانده نمی‌شود: %1</translation>
    </message>
    <message>
        <source>stopped; nothing was written</source>
        <translation>متوقف شد؛ چیزی نوشته نشد</translation>
    </message>
</context>
<context>
    <name>ArchiveImport</name>
    <message>
        <source>there is no such file</source>
        <translation>چنین پرونده‌ای نیست</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>پوشه است</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>پرونده معمولی نیست</translation>
    </message>
</context>
<context>
    <name>ArchivePrint</name>
    <message>
        <source>imported from %1</source>
        <translation>وارد شده از %1</translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <translation>%1 از %2</translation>
    </message>
    <message>
        <source>Block date %1</source>
        <translation>تاریخ بلوک %1</translation>
    </message>
    <message>
        <source>from %1</source>
        <translation>از %1</translation>
    </message>
    <message>
        <source>to %1</source>
        <translation>تا %1</translation>
    </message>
    <message>
        <source>identifiers with %1</source>
        <translation>شناسه‌های دارای %1</translation>
    </message>
    <message>
        <source>code A %1</source>
        <translation>کد A %1</translation>
    </message>
    <message>
        <source>code B %1</source>
        <translation>کد B %1</translation>
    </message>
    <message>
        <source>All records</source>
        <translation>همه رکوردها</translation>
    </message>
    <message>
        <source>, </source>
        <translation>، </translation>
    </message>
    <message>
        <source>Ostra12 weighing ticket</source>
        <translation>قبض توزین Ostra12</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>رونوشت</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 در ساعت %2</translation>
    </message>
    <message>
        <source>First reading</source>
        <translation>توزین اول</translation>
    </message>
    <message>
        <source>Second reading</source>
        <translation>توزین دوم</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>اختلاف</translation>
    </message>
    <message>
        <source>Code A</source>
        <translation>کد A</translation>
    </message>
    <message>
        <source>Code B</source>
        <translation>کد B</translation>
    </message>
    <message>
        <source>Block date</source>
        <translation>تاریخ بلوک</translation>
    </message>
    <message>
        <source>Gregorian date</source>
        <translation>تاریخ میلادی</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>دریافت</translation>
    </message>
    <message>
        <source>Record</source>
        <translation>رکورد</translation>
    </message>
    <message>
        <source>Ostra12 day report</source>
        <translation>گزارش روزانه Ostra12</translation>
    </message>
    <message>
        <source>Gregorian</source>
        <translation>میلادی</translation>
    </message>
    <message>
        <source>First</source>
        <translation>توزین اول</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>ساعت</translation>
    </message>
    <message>
        <source>Second</source>
        <translation>توزین دوم</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Identifier</source>
        <translation>شناسه</translation>
    </message>
    <message>
        <source>Total: %1 records</source>
        <translation>جمع: %1 رکورد</translation>
    </message>
    <message>
        <source>Ticket %1</source>
        <translation>قبض %1</translation>
    </message>
    <message>
        <source>cannot read the archive: %1</source>
        <translation>بایگانی خوانده نمی‌شود: %1</translation>
    </message>
    <message>
        <source>Day report</source>
        <translation>گزارش روزانه</translation>
    </message>
    <message>
        <source>page %1 of %2</source>
        <translation>صفحه %1 از %2</translation>
    </message>
    <message>
        <source>the report could not be drawn</source>
        <translation>گزارش کشیده نشد</translation>
    </message>
    <message>
        <source>Seal</source>
        <translation>مهر</translation>
    </message>
    <message>
        <source>Seal %1</source>
        <translation>مهر %1</translation>
    </message>
    <message>
        <source>VOID: %1</source>
        <translation>باطل: %1</translation>
    </message>
    <message>
        <source>NOT VERIFIED: this record no longer matches the archive&apos;s chain</source>
        <translation>تأییدنشده: این رکورد دیگر با زنجیره بایگانی جور نیست</translation>
    </message>
    <message>
        <source>Ostra12 %1, built %2, SHA-256 %3</source>
        <translation>Ostra12 %1، ساخته %2، SHA-256 %3</translation>
    </message>
    <message>
        <source>desk %1</source>
        <translation>میز %1</translation>
    </message>
    <message>
        <source>the day report was stopped</source>
        <translation>گزارش روزانه متوقف شد</translation>
    </message>
    <message>
        <source>First readings %1 · second readings %2 · differences %3</source>
        <translation>جمع توزین اول %1 · توزین دوم %2 · اختلاف %3</translation>
    </message>
    <message numerus="yes">
        <source>Not counted: %n void record(s), differences %1</source>
        <translation>
            <numerusform>شمرده نشده: %n رکورد باطل، اختلاف %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ArchiveTableModel</name>
    <message>
        <source>Date</source>
        <translation>تاریخ</translation>
    </message>
    <message>
        <source>Gregorian</source>
        <translation>میلادی</translation>
    </message>
    <message>
        <source>First</source>
        <translation>توزین اول</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>ساعت</translation>
    </message>
    <message>
        <source>Second</source>
        <translation>توزین دوم</translation>
    </message>
    <message>
        <source>Difference</source>
        <translation>اختلاف</translation>
    </message>
    <message>
        <source>Code A</source>
        <translation>کد A</translation>
    </message>
    <message>
        <source>Code B</source>
        <translation>کد B</translation>
    </message>
    <message>
        <source>Identifier</source>
        <translation>شناسه</translation>
    </message>
    <message>
        <source>Received</source>
        <translation>دریافت</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>منبع</translation>
    </message>
    <message>
        <source>This record no longer matches the archive&apos;s chain.</source>
        <translation>این رکورد دیگر با زنجیره بایگانی جور نیست.</translation>
    </message>
    <message>
        <source>Void: %1</source>
        <translation>باطل: %1</translation>
    </message>
    <message>
        <source>not verified</source>
        <translation>تأییدنشده</translation>
    </message>
    <message>
        <source>void: %1</source>
        <translation>باطل: %1</translation>
    </message>
    <message>
        <source>State</source>
        <translation>وضعیت</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
</context>
<context>
    <name>ArchiveTool</name>
    <message>
        <source>importing %1</source>
        <translation>وارد کردن %1</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 خوانده نمی‌شود: %2</translation>
    </message>
    <message>
        <source>cannot write the archive %1: %2</source>
        <translation>بایگانی %1 نوشته نمی‌شود: %2</translation>
    </message>
    <message>
        <source>Block dates from DATE on (as the report writes them: 1391/05/12).</source>
        <translation>تاریخ‌های بلوک از DATE به بعد (همان‌گونه که گزارش می‌نویسد: 1391/05/12).</translation>
    </message>
    <message>
        <source>Block dates up to DATE.</source>
        <translation>تاریخ‌های بلوک تا DATE.</translation>
    </message>
    <message>
        <source>Identifiers holding TEXT.</source>
        <translation>شناسه‌هایی که TEXT را دارند.</translation>
    </message>
    <message>
        <source>Code A equal to N.</source>
        <translation>کد A برابر N.</translation>
    </message>
    <message>
        <source>Code B equal to N.</source>
        <translation>کد B برابر N.</translation>
    </message>
    <message>
        <source>--%1 takes a date as the report writes it, such as 1391/05/12, not &quot;%2&quot;</source>
        <translation>--%1 تاریخی می‌گیرد همان‌گونه که گزارش می‌نویسد، مانند 1391/05/12، نه «%2»</translation>
    </message>
    <message>
        <source>--%1 takes a code from 0 to 255, not &quot;%2&quot;</source>
        <translation>--%1 کدی از 0 تا 255 می‌گیرد، نه «%2»</translation>
    </message>
    <message>
        <source>Show this text.</source>
        <translation>همین متن را نشان می‌دهد.</translation>
    </message>
    <message>
        <source>cannot open the archive %1: %2</source>
        <translation>بایگانی %1 باز نمی‌شود: %2</translation>
    </message>
    <message>
        <source>the archive was damaged; it was kept aside as %1 and a new one started</source>
        <translation>بایگانی آسیب دیده بود؛ با نام %1 کنار گذاشته شد و بایگانی تازه‌ای آغاز شد</translation>
    </message>
    <message>
        <source>Imports raw captures of the line and saved reports into the archive. Each record is stored once; lines of a report that are not records (typed notes) are named and left out.</source>
        <translation>ضبط‌های خام خط و گزارش‌های ذخیره‌شده را به بایگانی وارد می‌کند. هر رکورد یک بار نگه داشته می‌شود؛ سطرهایی از گزارش که رکورد نیستند (یادداشت‌های تایپ‌شده) نام برده و کنار گذاشته می‌شوند.</translation>
    </message>
    <message>
        <source>A capture or a report.</source>
        <translation>یک ضبط یا یک گزارش.</translation>
    </message>
    <message>
        <source>FILE...</source>
        <translation>FILE...</translation>
    </message>
    <message>
        <source>import: name at least one file</source>
        <translation>import: دست‌کم یک پرونده نام ببرید</translation>
    </message>
    <message>
        <source>Writes the archived records the filters take, in block-date order, then in order of arrival: as CSV (UTF-8 with a byte-order mark, CR LF) and/or as a saved report (Windows-1256, CR LF, numbered from 00001).</source>
        <translation>رکوردهای بایگانی‌شده‌ای را که پالایه‌ها می‌پذیرند، به ترتیب تاریخ بلوک و سپس به ترتیب رسیدن می‌نویسد: به صورت CSV (‏UTF-8 با نشانه ترتیب بایت، CR LF) و/یا به صورت گزارش ذخیره‌شده (Windows-1256، CR LF، شماره‌گذاری از 00001).</translation>
    </message>
    <message>
        <source>Write CSV to FILE (- for standard output).</source>
        <translation>CSV را در FILE بنویس (- برای خروجی استاندارد).</translation>
    </message>
    <message>
        <source>Write a saved report to FILE (- for standard output).</source>
        <translation>گزارش ذخیره‌شده را در FILE بنویس (- برای خروجی استاندارد).</translation>
    </message>
    <message>
        <source>export: say --csv FILE, --report FILE or both</source>
        <translation>export: بگویید ‎--csv FILE‎، ‎--report FILE‎ یا هر دو</translation>
    </message>
    <message>
        <source>export: unexpected &quot;%1&quot;</source>
        <translation>export: «%1» نابجاست</translation>
    </message>
    <message>
        <source>exporting</source>
        <translation>خروجی گرفتن</translation>
    </message>
    <message>
        <source>One row per day, identifier, code A or code B with the number of records and the sums of the first readings, the second readings and the differences; last the grand totals.</source>
        <translation>یک سطر برای هر روز، شناسه، کد A یا کد B با شمار رکوردها و جمع توزین‌های اول، توزین‌های دوم و اختلاف‌ها؛ در پایان جمع کل.</translation>
    </message>
    <message>
        <source>Write CSV to FILE (- for standard output) instead of a table.</source>
        <translation>به جای جدول، CSV را در FILE بنویس (- برای خروجی استاندارد).</translation>
    </message>
    <message>
        <source>Writes the ticket of record ID (the id column of the CSV) as a PDF: both readings with their times, the difference, the codes, the identifier, the block date in both calendars, when and where it was received. A ticket printed before says &quot;Copy&quot;.</source>
        <translation>قبض رکورد ID (ستون id در CSV) را به صورت PDF می‌نویسد: هر دو توزین با ساعتشان، اختلاف، کدها، شناسه، تاریخ بلوک در هر دو تقویم، و زمان و جای دریافت. قبضی که پیش‌تر چاپ شده «رونوشت» دارد.</translation>
    </message>
    <message>
        <source>The record.</source>
        <translation>رکورد.</translation>
    </message>
    <message>
        <source>The PDF file to write.</source>
        <translation>پرونده PDF برای نوشتن.</translation>
    </message>
    <message>
        <source>An 80 mm roll instead of an A6 page.</source>
        <translation>رول ۸۰ میلی‌متری به جای برگه A6.</translation>
    </message>
    <message>
        <source>ticket: say which record and where: ticket ID --pdf FILE</source>
        <translation>ticket: بگویید کدام رکورد و کجا: ‎ticket ID --pdf FILE‎</translation>
    </message>
    <message>
        <source>Writes the records the filters take as a day report, A4, with their totals and page numbers, as a PDF.</source>
        <translation>رکوردهایی را که پالایه‌ها می‌پذیرند به صورت گزارش روزانه A4 با جمع‌ها و شماره صفحه، در یک PDF می‌نویسد.</translation>
    </message>
    <message>
        <source>day-report: say where: --pdf FILE</source>
        <translation>day-report: بگویید کجا: ‎--pdf FILE‎</translation>
    </message>
    <message>
        <source>The archive file (default: %1).</source>
        <translation>پرونده بایگانی (پیش‌فرض: %1).</translation>
    </message>
    <message>
        <source>%1: line %2 is not a record and was not imported: %3</source>
        <translation>%1: سطر %2 رکورد نیست و وارد نشد: %3</translation>
    </message>
    <message>
        <source>%1: %2 more lines that are not records were not imported</source>
        <translation>%1: %2 سطر دیگر که رکورد نیستند وارد نشدند</translation>
    </message>
    <message>
        <source>no records found in %1: it is neither a capture nor a saved report</source>
        <translation>در %1 رکوردی یافت نشد: نه ضبط است و نه گزارش ذخیره‌شده</translation>
    </message>
    <message>
        <source>%1 (a saved report): %2 records, %3 new, %4 already archived</source>
        <translation>%1 (گزارش ذخیره‌شده): %2 رکورد، %3 تازه، %4 از پیش بایگانی‌شده</translation>
    </message>
    <message>
        <source>%1 (a capture of the line): %2 records, %3 new, %4 already archived</source>
        <translation>%1 (ضبط خط): %2 رکورد، %3 تازه، %4 از پیش بایگانی‌شده</translation>
    </message>
    <message>
        <source>%1: blocks rejected: %2 (%3)</source>
        <translation>%1: بلوک‌های ردشده: %2 (%3)</translation>
    </message>
    <message>
        <source>%1: the last transfer was cut short (%2 bytes after START, no END); its records are not in the file</source>
        <translation>%1: آخرین انتقال ناتمام ماند (%2 بایت پس از START، بی END)؛ رکوردهای آن در پرونده نیستند</translation>
    </message>
    <message>
        <source>ticket: &quot;%1&quot; is not a record number</source>
        <translation>ticket: «%1» شماره رکورد نیست</translation>
    </message>
    <message>
        <source>record %1 does not match its link in the archive&apos;s chain: it may have been changed; the ticket says so</source>
        <translation>رکورد %1 با حلقه‌اش در زنجیره بایگانی جور نیست: شاید تغییر داده شده باشد؛ قبض این را می‌گوید</translation>
    </message>
    <message>
        <source>Walks the archive&apos;s chain and says whether every record and event is as it was added: edited, deleted or inserted links, and seals (as printed on day reports and tickets) that the chain no longer matches. Exit status 0 when all holds, 1 when anything is wrong.</source>
        <translation>زنجیره بایگانی را می‌پیماید و می‌گوید آیا هر رکورد و رویداد همان‌گونه است که افزوده شد: حلقه‌های ویرایش‌شده، پاک‌شده یا افزوده‌شده، و مهرهایی (چنان‌که بر گزارش روزانه و قبض چاپ شده‌اند) که زنجیره دیگر با آن‌ها جور نیست. وضعیت خروج 0 وقتی همه درست است، 1 وقتی چیزی نادرست است.</translation>
    </message>
    <message>
        <source>A seal kept off the PC, as SEQ:HEX (&quot;41873:3F9A07C211B8E4D0&quot;) or as printed; may be given more than once.</source>
        <translation>مهری که بیرون از رایانه نگه داشته شده، به صورت SEQ:HEX (‎&quot;41873:3F9A07C211B8E4D0&quot;‎) یا چنان‌که چاپ شده؛ می‌توان بیش از یکی داد.</translation>
    </message>
    <message>
        <source>verify: &quot;%1&quot; is not a seal (SEQ:HEX, as 41873:3F9A07C211B8E4D0)</source>
        <translation>verify: «%1» مهر نیست (SEQ:HEX، مانند 41873:3F9A07C211B8E4D0)</translation>
    </message>
    <message>
        <source>verify: unexpected &quot;%1&quot;</source>
        <translation>verify: «%1» نابجاست</translation>
    </message>
    <message>
        <source>verifying</source>
        <translation>وارسی</translation>
    </message>
    <message>
        <source>Shows record ID as the archive holds it: its report line, the bytes it came from in hex, where and when it came, its link in the chain and whether it was voided.</source>
        <translation>رکورد ID را چنان‌که بایگانی نگه داشته نشان می‌دهد: سطر گزارشش، بایت‌هایی که از آن آمد به صورت hex، کجا و کی آمد، حلقه‌اش در زنجیره و اینکه باطل شده یا نه.</translation>
    </message>
    <message>
        <source>show: say which record: show ID</source>
        <translation>show: بگویید کدام رکورد: show ID</translation>
    </message>
    <message>
        <source>record</source>
        <translation>رکورد</translation>
    </message>
    <message>
        <source>line</source>
        <translation>سطر</translation>
    </message>
    <message>
        <source>imported</source>
        <translation>واردشده</translation>
    </message>
    <message>
        <source>received</source>
        <translation>دریافت</translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <translation>%1 از %2</translation>
    </message>
    <message>
        <source>bytes</source>
        <translation>بایت‌ها</translation>
    </message>
    <message>
        <source>as read</source>
        <translation>چنان‌که خوانده شد</translation>
    </message>
    <message>
        <source>link</source>
        <translation>حلقه</translation>
    </message>
    <message>
        <source>none</source>
        <translation>ندارد</translation>
    </message>
    <message>
        <source>Seal %1</source>
        <translation>مهر %1</translation>
    </message>
    <message>
        <source>void</source>
        <translation>باطل</translation>
    </message>
    <message>
        <source>Lists the archive&apos;s events (program started and stopped, reports saved and cleared, imports, exports, prints, voided records, checks of the chain), oldest first, with their link in the chain.</source>
        <translation>رویدادهای بایگانی را فهرست می‌کند (آغاز و پایان برنامه، ذخیره و پاک‌کردن گزارش، ورود، خروج، چاپ، رکوردهای باطل‌شده، وارسی زنجیره)، قدیمی‌ترین نخست، با حلقه‌شان در زنجیره.</translation>
    </message>
    <message>
        <source>The first day or moment (2026-12-16, 2026-12-16T08:00), local time.</source>
        <translation>نخستین روز یا لحظه (2026-12-16، 2026-12-16T08:00)، به وقت محلی.</translation>
    </message>
    <message>
        <source>The last day or moment.</source>
        <translation>واپسین روز یا لحظه.</translation>
    </message>
    <message>
        <source>events: &quot;%1&quot; is not a day or a moment (2026-12-16, 2026-12-16T08:00)</source>
        <translation>events: «%1» روز یا لحظه نیست (2026-12-16، 2026-12-16T08:00)</translation>
    </message>
    <message>
        <source> (record %1)</source>
        <translation> (رکورد %1)</translation>
    </message>
    <message>
        <source>Voids record ID: the record stays as it was received, and an event in the chain says it is void and why; every view, export and ticket then shows it void.</source>
        <translation>رکورد ID را باطل می‌کند: رکورد همان‌گونه که دریافت شد می‌ماند و رویدادی در زنجیره می‌گوید باطل است و چرا؛ سپس هر نما، خروجی و قبض آن را باطل نشان می‌دهد.</translation>
    </message>
    <message>
        <source>Why it is void.</source>
        <translation>چرا باطل است.</translation>
    </message>
    <message>
        <source>void: say which record and why: void ID --reason TEXT</source>
        <translation>void: بگویید کدام رکورد و چرا: void ID --reason TEXT</translation>
    </message>
    <message>
        <source>record %1 is void already: %2</source>
        <translation>رکورد %1 پیش‌تر باطل شده است: %2</translation>
    </message>
    <message>
        <source>The archive of every record Ostra12 has received or imported.

Commands:
  import FILE...   import raw captures and saved reports
  export           write records as CSV or as a saved report
  totals           totals by day, identifier, code A or code B
  ticket ID        a record&apos;s ticket as a PDF
  day-report       the records and their totals as an A4 PDF
  verify           check the archive&apos;s chain and seals
  show ID          a record, its bytes as received and its link
  events           the archive&apos;s events
  void ID          void a record, with a reason
ostra12-archive COMMAND --help says more of each.</source>
        <translation>بایگانی همه رکوردهایی که Ostra12 دریافت یا وارد کرده است.

فرمان‌ها:
  import FILE...   وارد کردن ضبط‌های خام و گزارش‌های ذخیره‌شده
  export           نوشتن رکوردها به صورت CSV یا گزارش ذخیره‌شده
  totals           جمع‌ها بر پایه روز، شناسه، کد A یا کد B
  ticket ID        قبض یک رکورد به صورت PDF
  day-report       رکوردها و جمع‌هایشان در یک PDF به اندازه A4
  verify           وارسی زنجیره و مهرهای بایگانی
  show ID          یک رکورد، بایت‌هایش چنان‌که دریافت شد و حلقه‌اش
  events           رویدادهای بایگانی
  void ID          باطل کردن یک رکورد، با دلیل
ostra12-archive COMMAND --help درباره هر کدام بیشتر می‌گوید.</translation>
    </message>
    <message>
        <source>import, export, totals, ticket, day-report, verify, show, events or void.</source>
        <translation>import، export، totals، ticket، day-report، verify، show، events یا void.</translation>
    </message>
    <message>
        <source>name a command: import, export, totals, ticket, day-report, verify, show, events or void (--help says more)</source>
        <translation>فرمانی نام ببرید: import، export، totals، ticket، day-report، verify، show، events یا void (‎--help‎ بیشتر می‌گوید)</translation>
    </message>
    <message>
        <source>no such command: &quot;%1&quot; (import, export, totals, ticket, day-report, verify, show, events or void)</source>
        <translation>فرمانی به نام «%1» نیست (import، export، totals، ticket، day-report، verify، show، events یا void)</translation>
    </message>
    <message>
        <source>the ticket was written, but the archive could not note it: %1</source>
        <translation>قبض نوشته شد، ولی بایگانی نتوانست آن را ثبت کند: %1</translation>
    </message>
    <message>
        <source>Write the SQL instead of running it.</source>
        <translation>SQL را به جای اجرا بنویس.</translation>
    </message>
    <message>
        <source>central init: name the central archive with --archive postgresql://…</source>
        <translation>central init: بایگانی مرکزی را با ‎--archive postgresql://…‎ نام ببرید</translation>
    </message>
    <message>
        <source>central init: %1</source>
        <translation>central init: %1</translation>
    </message>
    <message>
        <source>central push: --archive names the local archive, then the central one: central push postgresql://…</source>
        <translation>central push: ‎--archive‎ بایگانی محلی را نام می‌برد، سپس بایگانی مرکزی: ‎central push postgresql://…‎</translation>
    </message>
    <message>
        <source>pushing</source>
        <translation>فرستادن</translation>
    </message>
    <message>
        <source>central push: %1 records sent before the central archive failed: %2</source>
        <translation>central push: %1 رکورد فرستاده شد پیش از آنکه بایگانی مرکزی از کار بماند: %2</translation>
    </message>
    <message>
        <source>central: say init or push (central --help says more)</source>
        <translation>central: بگویید init یا push (‎central --help‎ بیشتر می‌گوید)</translation>
    </message>
    <message>
        <source>%1 works on a desk&apos;s archive (a file), not on the central archive</source>
        <translation>%1 روی بایگانی یک میز (یک فایل) کار می‌کند، نه روی بایگانی مرکزی</translation>
    </message>
    <message>
        <source>The records of desk NAME (at the central archive).</source>
        <translation>رکوردهای میز NAME (در بایگانی مرکزی).</translation>
    </message>
    <message>
        <source>Group by day, identifier, code-a, code-b or desk.</source>
        <translation>گروه‌بندی بر پایهٔ day، identifier، code-a، code-b یا desk.</translation>
    </message>
    <message>
        <source>totals: say --by day, identifier, code-a, code-b or desk</source>
        <translation>totals: بگویید ‎--by‎ day، identifier، code-a، code-b یا desk</translation>
    </message>
    <message>
        <source>totals: --by takes day, identifier, code-a, code-b or desk</source>
        <translation>totals: ‎--by‎ یکی از day، identifier، code-a، code-b یا desk را می‌گیرد</translation>
    </message>
    <message>
        <source>verify: a seal belongs to one desk&apos;s chain: say which with --desk NAME</source>
        <translation>verify: هر مهر از زنجیرهٔ یک میز است: آن میز را با ‎--desk NAME‎ بگویید</translation>
    </message>
    <message>
        <source>desk %1: %2</source>
        <translation>میز %1: %2</translation>
    </message>
    <message>
        <source>ok: no desk has sent anything yet</source>
        <translation>درست: هنوز هیچ میزی چیزی نفرستاده است</translation>
    </message>
    <message>
        <source>On the central archive: only this desk&apos;s chain (the desk a seal was printed at).</source>
        <translation>در بایگانی مرکزی: تنها زنجیرهٔ این میز (میزی که مهر در آن چاپ شد).</translation>
    </message>
    <message>
        <source>The desk&apos;s name (default: as the window sets it, else the host name).</source>
        <translation>نام میز (پیش‌فرض: آنچه پنجره تنظیم کرده، وگرنه نام رایانه).</translation>
    </message>
    <message>
        <source>%1 records sent, %2 new, %3 already there, %4 events</source>
        <translation>%1 رکورد فرستاده شد، %2 تازه، %3 از پیش بود، %4 رویداد</translation>
    </message>
    <message>
        <source>central init: done, but %1</source>
        <translation>central init: انجام شد، اما %1</translation>
    </message>
    <message>
        <source>%1; the archive may only be read, so it was not noted in its events</source>
        <translation>%1؛ بایگانی فقط خواندنی است، پس در رویدادهایش ثبت نشد</translation>
    </message>
    <message>
        <source>%1, but the archive could not note it: %2</source>
        <translation>%1، ولی بایگانی نتوانست آن را ثبت کند: %2</translation>
    </message>
    <message>
        <source>the export was written</source>
        <translation>خروجی نوشته شد</translation>
    </message>
    <message>
        <source>the day report was written</source>
        <translation>گزارش روزانه نوشته شد</translation>
    </message>
    <message>
        <source>the archive was checked</source>
        <translation>بایگانی بررسی شد</translation>
    </message>
    <message>
        <source>ticket: the print could not be counted, so no ticket was written: %1</source>
        <translation>ticket: چاپ شمرده نشد، پس برگه‌ای نوشته نشد: %1</translation>
    </message>
    <message>
        <source>The central archive on PostgreSQL.
  central init [--print]: with --archive CONNECTION, makes the central archive&apos;s tables and its roles&apos; grants (desks add and read, the office reads, nobody changes or deletes a record); --print writes the SQL instead, to be read and run with psql.
  central push CONNECTION [--desk NAME]: sends the records of the local archive (--archive FILE) that the central archive lacks, oldest first; pushing twice adds nothing. The centre takes only what continues this archive&apos;s own chain.
  central bind NAME LOGIN [--print]: with --archive CONNECTION, keeps the desk name for the login (a desk it already has moves to that login).
  central retire NAME [--print]: with --archive CONNECTION, the desk takes nothing more.
  central new-identity --desk NAME: gives the local archive (--archive FILE) a new identity, for a copy of an archive that already feeds the centre; push it then as the new desk NAME.</source>
        <translation>بایگانی مرکزی روی PostgreSQL.
  central init [--print]: با ‎--archive CONNECTION‎ جدول‌های بایگانی مرکزی و دسترسی‌های نقش‌هایش را می‌سازد (میزها از راه تابع‌های مرکز می‌افزایند و می‌خوانند، دفتر می‌خواند، کسی رکوردی را تغییر نمی‌دهد یا پاک نمی‌کند)؛ ‎--print‎ به جای آن SQL را می‌نویسد تا با psql خوانده و اجرا شود.
  central push CONNECTION [--desk NAME]: رکوردهای بایگانی محلی (‎--archive FILE‎) را که بایگانی مرکزی ندارد، از قدیمی‌ترین، می‌فرستد؛ دو بار فرستادن چیزی نمی‌افزاید. مرکز تنها آنچه را می‌پذیرد که زنجیرهٔ خود این بایگانی را ادامه دهد.
  central bind NAME LOGIN [--print]: با ‎--archive CONNECTION‎ نام میز را برای آن ورود نگه می‌دارد (میزی که هست به آن ورود می‌رود).
  central retire NAME [--print]: با ‎--archive CONNECTION‎ میز دیگر چیزی نمی‌پذیرد.
  central new-identity --desk NAME: به بایگانی محلی (‎--archive FILE‎) شناسهٔ تازه می‌دهد، برای رونوشتی از بایگانی‌ای که هم‌اکنون به مرکز می‌فرستد؛ سپس آن را به نام میز تازهٔ NAME بفرستید.</translation>
    </message>
    <message>
        <source>init, push, bind, retire or new-identity.</source>
        <translation>init، push، bind، retire یا new-identity.</translation>
    </message>
    <message>
        <source>central %1: name the central archive with --archive postgresql://…</source>
        <translation>central %1: بایگانی مرکزی را با ‎--archive postgresql://…‎ نام ببرید</translation>
    </message>
    <message>
        <source>central %1: %2</source>
        <translation>central %1: %2</translation>
    </message>
    <message>
        <source>central new-identity: --archive names the local archive, and --desk the new name it feeds the centre as</source>
        <translation>central new-identity: ‎--archive‎ بایگانی محلی را نام می‌برد و ‎--desk‎ نام تازه‌ای را که با آن به مرکز می‌فرستد</translation>
    </message>
    <message>
        <source>central new-identity: %1</source>
        <translation>central new-identity: %1</translation>
    </message>
    <message>
        <source>the archive&apos;s identity is now %1: push it with --desk %2, and set that name in Central archive… at the desk</source>
        <translation>شناسهٔ بایگانی اکنون %1 است: آن را با ‎--desk %2‎ بفرستید و همین نام را در «بایگانی مرکزی…» میز بگذارید</translation>
    </message>
    <message>
        <source>central push: %1</source>
        <translation>central push: %1</translation>
    </message>
</context>
<context>
    <name>ArchiveWindow</name>
    <message>
        <source>Ostra12 Archive</source>
        <translation>بایگانی Ostra12</translation>
    </message>
    <message>
        <source>&amp;From</source>
        <translation>از (&amp;F)</translation>
    </message>
    <message>
        <source>&amp;To</source>
        <translation>تا (&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Identifier</source>
        <translation>شناسه (&amp;I)</translation>
    </message>
    <message>
        <source>part of it</source>
        <translation>بخشی از آن</translation>
    </message>
    <message>
        <source>Code &amp;A</source>
        <translation>کد A (&amp;A)</translation>
    </message>
    <message>
        <source>Code &amp;B</source>
        <translation>کد B (&amp;B)</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>روز</translation>
    </message>
    <message>
        <source>Records</source>
        <translation>رکوردها</translation>
    </message>
    <message>
        <source>First readings</source>
        <translation>جمع توزین اول</translation>
    </message>
    <message>
        <source>Second readings</source>
        <translation>جمع توزین دوم</translation>
    </message>
    <message>
        <source>Differences</source>
        <translation>جمع اختلاف</translation>
    </message>
    <message>
        <source>Totals by day</source>
        <translation>جمع روزانه</translation>
    </message>
    <message>
        <source>Export &amp;CSV…</source>
        <translation>خروجی CSV (&amp;C)…</translation>
    </message>
    <message>
        <source>Export &amp;report…</source>
        <translation>خروجی گزارش (&amp;R)…</translation>
    </message>
    <message>
        <source>A6</source>
        <translation>A6</translation>
    </message>
    <message>
        <source>80 mm roll</source>
        <translation>رول ۸۰ میلی‌متری</translation>
    </message>
    <message>
        <source>&amp;Print ticket…</source>
        <translation>چاپ قبض (&amp;P)…</translation>
    </message>
    <message>
        <source>Print &amp;day report…</source>
        <translation>چاپ گزارش روزانه (&amp;D)…</translation>
    </message>
    <message>
        <source>The archive cannot be read: %1</source>
        <translation>بایگانی خوانده نمی‌شود: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n records; first readings %1, second readings %2, differences %3</source>
        <translation>
            <numerusform>%n رکورد؛ جمع توزین اول %1، توزین دوم %2، اختلاف %3</numerusform>
        </translation>
    </message>
    <message>
        <source>Total</source>
        <translation>جمع</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>خروجی CSV</translation>
    </message>
    <message>
        <source>CSV file (*.csv)</source>
        <translation>پرونده CSV (*.csv)</translation>
    </message>
    <message>
        <source>Export report</source>
        <translation>خروجی گزارش</translation>
    </message>
    <message>
        <source>Text file (*.txt)</source>
        <translation>پرونده متنی (*.txt)</translation>
    </message>
    <message>
        <source>Choose the record whose ticket to print.</source>
        <translation>رکوردی را که قبض آن چاپ شود انتخاب کنید.</translation>
    </message>
    <message>
        <source>The ticket was not printed; it is not counted as printed.</source>
        <translation>قبض چاپ نشد؛ چاپ‌شده به شمار نمی‌آید.</translation>
    </message>
    <message>
        <source>The ticket was printed, but the archive could not note it: %1</source>
        <translation>قبض چاپ شد، اما بایگانی نتوانست آن را یادداشت کند: %1</translation>
    </message>
    <message>
        <source>Exporting CSV…</source>
        <translation>در حال نوشتن CSV…</translation>
    </message>
    <message>
        <source>Exporting the report…</source>
        <translation>در حال نوشتن گزارش…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>لغو</translation>
    </message>
    <message>
        <source>The export was stopped; nothing was written to %1.</source>
        <translation>خروجی متوقف شد؛ چیزی در ⁨%1⁩ نوشته نشد.</translation>
    </message>
    <message>
        <source>Nothing was written to %1: %2</source>
        <translation>چیزی در ⁨%1⁩ نوشته نشد: %2</translation>
    </message>
    <message>
        <source>1 record written to %1.</source>
        <translation>۱ رکورد در ⁨%1⁩ نوشته شد.</translation>
    </message>
    <message>
        <source>%1 records written to %2.</source>
        <translation>%1 رکورد در ⁨%2⁩ نوشته شد.</translation>
    </message>
    <message>
        <source>I&amp;mport…</source>
        <translation>ورود (&amp;M)…</translation>
    </message>
    <message>
        <source>Captures of the line and saved reports, years of them at once: each record is archived once</source>
        <translation>ضبط‌های خط و گزارش‌های ذخیره‌شده، سال‌ها با هم: هر رکورد یک بار بایگانی می‌شود</translation>
    </message>
    <message>
        <source>Import captures and saved reports</source>
        <translation>ورود ضبط‌ها و گزارش‌های ذخیره‌شده</translation>
    </message>
    <message>
        <source>Saved reports and captures (*.txt *.bin *.cap)</source>
        <translation>گزارش‌های ذخیره‌شده و ضبط‌ها (*.txt *.bin *.cap)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>همهٔ پرونده‌ها (*)</translation>
    </message>
    <message>
        <source>Importing…</source>
        <translation>در حال ورود…</translation>
    </message>
    <message>
        <source>%1: no records; it is neither a capture nor a saved report</source>
        <translation>⁦%1⁩: رکوردی ندارد؛ نه ضبط است و نه گزارش ذخیره‌شده</translation>
    </message>
    <message>
        <source>%1 records, %2 new, %3 already archived</source>
        <translation>%1 رکورد، %2 تازه، %3 از پیش بایگانی‌شده</translation>
    </message>
    <message>
        <source>The import was stopped; what it had read is archived: %1.</source>
        <translation>ورود متوقف شد؛ آنچه خوانده شده بود بایگانی شد: %1.</translation>
    </message>
    <message>
        <source>Imported %1 of %2 files: %3.</source>
        <translation>%1 از %2 پرونده وارد شد: %3.</translation>
    </message>
    <message>
        <source>Some files were not imported.</source>
        <translation>برخی پرونده‌ها وارد نشدند.</translation>
    </message>
    <message>
        <source>When</source>
        <translation>زمان</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>حلقه</translation>
    </message>
    <message>
        <source>What</source>
        <translation>چه</translation>
    </message>
    <message>
        <source>Detail</source>
        <translation>جزئیات</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>رویدادها</translation>
    </message>
    <message>
        <source>Write it down or print a day report: a seal kept off this PC shows later whether the archive was changed</source>
        <translation>آن را یادداشت کنید یا گزارش روزانه چاپ کنید: مهری که بیرون از این رایانه نگه داشته شود بعداً نشان می‌دهد که بایگانی تغییر کرده یا نه</translation>
    </message>
    <message>
        <source>&amp;Verify…</source>
        <translation>وارسی (&amp;V)…</translation>
    </message>
    <message>
        <source>Check that no record or event was changed, deleted or put in since it was archived</source>
        <translation>وارسی اینکه هیچ رکورد یا رویدادی از هنگام بایگانی تغییر نکرده، پاک نشده یا افزوده نشده است</translation>
    </message>
    <message>
        <source>V&amp;oid…</source>
        <translation>باطل کردن (&amp;O)…</translation>
    </message>
    <message>
        <source>Mark the chosen record void, with a reason; it stays in the archive</source>
        <translation>رکورد برگزیده را با دلیل باطل نشان بده؛ در بایگانی می‌ماند</translation>
    </message>
    <message>
        <source>The archive&apos;s seal cannot be read: %1</source>
        <translation>مهر بایگانی خوانده نمی‌شود: %1</translation>
    </message>
    <message>
        <source>The archive is empty: it has no seal yet.</source>
        <translation>بایگانی خالی است: هنوز مهری ندارد.</translation>
    </message>
    <message>
        <source>The archive&apos;s seal now: %1</source>
        <translation>مهر کنونی بایگانی: %1</translation>
    </message>
    <message>
        <source>Seal %1</source>
        <translation>مهر %1</translation>
    </message>
    <message>
        <source>record %1: %2</source>
        <translation>رکورد %1: %2</translation>
    </message>
    <message>
        <source>The archive could not note this in its events: %1</source>
        <translation>بایگانی نتوانست این را در رویدادهایش ثبت کند: %1</translation>
    </message>
    <message>
        <source>Verify the archive</source>
        <translation>وارسی بایگانی</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a seal: write it as printed (Seal 41 873 · 3F9A 07C2 11B8 E4D0) or as 41873:3F9A07C211B8E4D0.</source>
        <translation>«%1» مهر نیست: آن را چنان‌که چاپ شده (⁦Seal 41 873 · 3F9A 07C2 11B8 E4D0⁩) یا به صورت ⁦41873:3F9A07C211B8E4D0⁩ بنویسید.</translation>
    </message>
    <message>
        <source>Verifying the archive…</source>
        <translation>وارسی بایگانی…</translation>
    </message>
    <message>
        <source>The archive was not verified: %1</source>
        <translation>بایگانی وارسی نشد: %1</translation>
    </message>
    <message>
        <source>The archive is as it was archived.</source>
        <translation>بایگانی همان است که بایگانی شد.</translation>
    </message>
    <message>
        <source>The archive was changed after it was archived.</source>
        <translation>بایگانی پس از بایگانی شدن تغییر کرده است.</translation>
    </message>
    <message>
        <source>Choose the record to void.</source>
        <translation>رکوردی را که باید باطل شود برگزینید.</translation>
    </message>
    <message>
        <source>Record %1 is void already: %2</source>
        <translation>رکورد %1 پیش‌تر باطل شده است: %2</translation>
    </message>
    <message>
        <source>Void a record</source>
        <translation>باطل کردن رکورد</translation>
    </message>
    <message>
        <source>Why is record %1 (%2) void? It stays in the archive, marked void.</source>
        <translation>چرا رکورد %1 (%2) باطل است؟ در بایگانی می‌ماند، با نشان باطل.</translation>
    </message>
    <message>
        <source>A record is voided with a reason; nothing was changed.</source>
        <translation>رکورد با دلیل باطل می‌شود؛ چیزی تغییر نکرد.</translation>
    </message>
    <message>
        <source>Seals kept off this PC (from printed day reports or tickets), separated by &quot;;&quot;, or none:</source>
        <translation>مهرهایی که بیرون از این رایانه نگه داشته شده‌اند (از گزارش‌های روزانه یا قبض‌های چاپی)، جداشده با «;»، یا هیچ:</translation>
    </message>
    <message>
        <source>Abo&amp;ut…</source>
        <translation>درباره (&amp;U)…</translation>
    </message>
    <message>
        <source>The program&apos;s version and the SHA-256 of its file (F1)</source>
        <translation>نسخه برنامه و SHA-256 فایل آن (F1)</translation>
    </message>
    <message>
        <source>Des&amp;k</source>
        <translation>میز (&amp;K)</translation>
    </message>
    <message>
        <source>its name</source>
        <translation>نام آن</translation>
    </message>
    <message>
        <source>This desk</source>
        <translation>این میز</translation>
    </message>
    <message>
        <source>All desks</source>
        <translation>همهٔ میزها</translation>
    </message>
    <message>
        <source>All desks: the central archive, which every desk feeds</source>
        <translation>همهٔ میزها: بایگانی مرکزی، که هر میز به آن می‌فرستد</translation>
    </message>
    <message>
        <source>&amp;Whose records</source>
        <translation>رکوردهای (&amp;W)</translation>
    </message>
    <message>
        <source>Desk</source>
        <translation>میز</translation>
    </message>
    <message>
        <source>Ce&amp;ntral archive…</source>
        <translation>بایگانی مرکزی (&amp;N)…</translation>
    </message>
    <message>
        <source>The central archive this desk feeds, and the desk&apos;s name</source>
        <translation>بایگانی مرکزی‌ای که این میز به آن می‌فرستد، و نام میز</translation>
    </message>
    <message>
        <source>Every desk has a seal of its own; Verify… checks each desk&apos;s chain.</source>
        <translation>هر میز مهر خود را دارد؛ «وارسی…» زنجیرهٔ هر میز را وارسی می‌کند.</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>No central archive is set for this desk: name it in Central archive…</source>
        <translation>برای این میز بایگانی مرکزی‌ای تنظیم نشده است: آن را در «بایگانی مرکزی…» نام ببرید</translation>
    </message>
    <message>
        <source>Connecting to the central archive…</source>
        <translation>در حال اتصال به بایگانی مرکزی…</translation>
    </message>
    <message>
        <source>The central archive cannot be shown: %1</source>
        <translation>بایگانی مرکزی را نمی‌توان نشان داد: %1</translation>
    </message>
    <message>
        <source>Totals by desk</source>
        <translation>جمع‌ها بر پایهٔ میز</translation>
    </message>
    <message>
        <source>Save the day report</source>
        <translation>ذخیرهٔ گزارش روزانه</translation>
    </message>
    <message>
        <source>PDF file (*.pdf)</source>
        <translation>پرونده PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Printing the day report…</source>
        <translation>در حال چاپ گزارش روزانه…</translation>
    </message>
    <message>
        <source>Writing the day report…</source>
        <translation>در حال نوشتن گزارش روزانه…</translation>
    </message>
    <message>
        <source>The day report was stopped; it was not printed.</source>
        <translation>گزارش روزانه متوقف شد؛ چاپ نشد.</translation>
    </message>
    <message>
        <source>The day report was stopped; nothing was written to %1.</source>
        <translation>گزارش روزانه متوقف شد؛ چیزی در ⁨%1⁩ نوشته نشد.</translation>
    </message>
    <message>
        <source>the printer did not take it</source>
        <translation>چاپگر آن را نپذیرفت</translation>
    </message>
    <message>
        <source>The day report was not printed: %1</source>
        <translation>گزارش روزانه چاپ نشد: %1</translation>
    </message>
    <message>
        <source>The day report was printed.</source>
        <translation>گزارش روزانه چاپ شد.</translation>
    </message>
    <message>
        <source>The day report was written to %1.</source>
        <translation>گزارش روزانه در ⁨%1⁩ نوشته شد.</translation>
    </message>
    <message>
        <source>Reading the record…</source>
        <translation>خواندن رکورد…</translation>
    </message>
    <message>
        <source>The ticket was not printed: the archive cannot be read: %1</source>
        <translation>برگه چاپ نشد: بایگانی خوانده نمی‌شود: %1</translation>
    </message>
    <message>
        <source>Noting the print…</source>
        <translation>ثبت چاپ…</translation>
    </message>
    <message numerus="yes">
        <source>not counted: %n void record(s), differences %1</source>
        <translation>
            <numerusform>شمرده نشده: %n رکورد باطل، اختلاف %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BlockVerdict</name>
    <message>
        <source>not a whole number of 16-byte slots</source>
        <translation>شمار درستی از خانه‌های ۱۶ بایتی نیست</translation>
    </message>
    <message>
        <source>too long</source>
        <translation>بیش از اندازه بلند</translation>
    </message>
    <message>
        <source>too short</source>
        <translation>بیش از اندازه کوتاه</translation>
    </message>
</context>
<context>
    <name>CaptureDecoding</name>
    <message>
        <source>standard input</source>
        <translation>ورودی استاندارد</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 خوانده نمی‌شود: %2</translation>
    </message>
    <message>
        <source>cannot write the report: %1</source>
        <translation>گزارش نوشته نمی‌شود: %1</translation>
    </message>
    <message>
        <source>the input was cut short after %1 bytes</source>
        <translation>ورودی پس از %1 بایت قطع شد</translation>
    </message>
</context>
<context>
    <name>CentralArchive</name>
    <message>
        <source>a password is never written in the central archive&apos;s address: put it in libpq&apos;s password file (pgpass) instead</source>
        <translation>گذرواژه هرگز در نشانی بایگانی مرکزی نوشته نمی‌شود: آن را در فایل گذرواژه libpq (pgpass) بگذارید</translation>
    </message>
    <message>
        <source>the central archive&apos;s address may not hold &apos;;&apos; (a limit of Qt&apos;s PostgreSQL driver): name the database, user and files without it</source>
        <translation>نشانی بایگانی مرکزی نباید «;» داشته باشد (محدودیت راه‌انداز PostgreSQL در Qt): پایگاه داده، کاربر و فایل‌ها را بی آن نام ببرید</translation>
    </message>
    <message>
        <source>Qt&apos;s PostgreSQL driver (QPSQL) is not installed</source>
        <translation>راه‌انداز PostgreSQL در Qt (QPSQL) نصب نیست</translation>
    </message>
    <message>
        <source>cannot reach the central archive: %1</source>
        <translation>به بایگانی مرکزی دسترسی نیست: %1</translation>
    </message>
    <message>
        <source>the database is not an Ostra12 central archive (no layout): make it with ostra12-archive --archive … central init</source>
        <translation>این پایگاه داده بایگانی مرکزی Ostra12 نیست (ساختار ندارد): آن را با ‎ostra12-archive --archive … central init‎ بسازید</translation>
    </message>
    <message>
        <source>the central archive was made by a newer Ostra12 (layout %1); it was left as it is</source>
        <translation>بایگانی مرکزی را Ostra12 تازه‌تری ساخته است (ساختار %1)؛ دست‌نخورده ماند</translation>
    </message>
    <message>
        <source>there is no record %1</source>
        <translation>رکورد %1 نیست</translation>
    </message>
    <message>
        <source>on Windows the central archive&apos;s address, user, database and file names must be ASCII (a limit of Qt&apos;s PostgreSQL driver)</source>
        <translation>در ویندوز نشانی بایگانی مرکزی و نام کاربر، پایگاه داده و فایل‌ها باید ASCII باشند (محدودیت راه‌انداز PostgreSQL کیوت)</translation>
    </message>
    <message>
        <source>the central archive has an older layout (%1): bring it up to date with ostra12-archive --archive … central init</source>
        <translation>بایگانی مرکزی چیدمان کهنه‌تری دارد (%1): آن را با ‎ostra12-archive --archive … central init‎ به‌روز کنید</translation>
    </message>
    <message>
        <source>events are kept at the desks and come to the central archive in their chains</source>
        <translation>رویدادها در میزها نگه داشته می‌شوند و در زنجیره‌هایشان به بایگانی مرکزی می‌آیند</translation>
    </message>
    <message>
        <source>the check was stopped</source>
        <translation>وارسی متوقف شد</translation>
    </message>
    <message>
        <source>a seal belongs to one desk&apos;s chain: say which desk printed it</source>
        <translation>هر مهر از زنجیرهٔ یک میز است: بگویید کدام میز آن را چاپ کرده</translation>
    </message>
    <message>
        <source>the central archive&apos;s certificate is not trusted: %1</source>
        <translation>گواهی بایگانی مرکزی مورد اعتماد نیست: %1</translation>
    </message>
    <message>
        <source>the database&apos;s character type is %1, to which Persian letters are no letters: a search by a part of an identifier will read far more rows than it finds. Make the database with createdb --template=template0 --lc-ctype=C.UTF-8 (or another UTF-8 locale) and run central init again</source>
        <translation>نوع نویسهٔ پایگاه داده %1 است و حرف‌های فارسی برای آن حرف نیستند: جست‌وجو با بخشی از شناسه بسیار بیشتر از آنچه می‌یابد سطر می‌خواند. پایگاه داده را با ‎createdb --template=template0 --lc-ctype=C.UTF-8‎ (یا محلی UTF-8 دیگری) بسازید و central init را دوباره اجرا کنید</translation>
    </message>
    <message>
        <source>the central archive&apos;s address has &quot;%1&quot; without &quot;=&quot; and a value</source>
        <translation>نشانی بایگانی مرکزی «%1» را بی «=» و مقدار دارد</translation>
    </message>
    <message>
        <source>the value of &quot;%1&quot; in the central archive&apos;s address has no closing quote</source>
        <translation>مقدار «%1» در نشانی بایگانی مرکزی گیومهٔ پایانی ندارد</translation>
    </message>
    <message>
        <source>the central archive&apos;s address has a host without its closing &quot;]&quot;: %1</source>
        <translation>نشانی بایگانی مرکزی میزبانی بی «]» پایانی دارد: %1</translation>
    </message>
    <message>
        <source>the central archive&apos;s address has a host it cannot read: %1</source>
        <translation>نشانی بایگانی مرکزی میزبانی دارد که خوانده نمی‌شود: %1</translation>
    </message>
    <message>
        <source>the central archive&apos;s address has a port that is not a number from 1 to 65535: %1</source>
        <translation>نشانی بایگانی مرکزی درگاهی دارد که عددی از 1 تا 65535 نیست: %1</translation>
    </message>
    <message>
        <source>the central archive&apos;s address names &quot;%1&quot;, which is not one of libpq&apos;s connection keys</source>
        <translation>نشانی بایگانی مرکزی «%1» را نام می‌برد که از کلیدهای اتصال libpq نیست</translation>
    </message>
    <message>
        <source>the connection to it was lost</source>
        <translation>اتصال به آن از دست رفت</translation>
    </message>
    <message>
        <source>made the central archive (layout %1)</source>
        <translation>بایگانی مرکزی ساخته شد (ساختار %1)</translation>
    </message>
    <message>
        <source>brought the layout from %1 to %2</source>
        <translation>ساختار از %1 به %2 رسانده شد</translation>
    </message>
    <message>
        <source>desks may no longer insert or update rows: they write through the centre&apos;s functions, which check every link (ostra12_push), and tickets are counted through ostra12_note_printed</source>
        <translation>میزها دیگر نمی‌توانند سطری بیفزایند یا تغییر دهند: از راه تابع‌های مرکز می‌نویسند که هر حلقه را بررسی می‌کنند (ostra12_push)، و برگه‌ها با ostra12_note_printed شمرده می‌شوند</translation>
    </message>
    <message numerus="yes">
        <source>%n desk(s) that fed the centre before are bound to no archive or login yet: the first archive to push under each name takes it, unless you bind the name to its login first (central bind NAME LOGIN)</source>
        <translation>
            <numerusform>%n میز که پیش‌تر به مرکز می‌فرستادند هنوز به هیچ بایگانی یا ورودی بسته نیستند: نخستین بایگانی‌ای که به هر نام بفرستد آن را می‌گیرد، مگر آنکه نخست نام را به ورودش ببندید (central bind NAME LOGIN)</numerusform>
        </translation>
    </message>
    <message>
        <source>the layout was up to date; its grants and functions were made anew</source>
        <translation>ساختار به‌روز بود؛ دسترسی‌ها و تابع‌هایش از نو ساخته شد</translation>
    </message>
    <message>
        <source>records come to the central archive in a desk&apos;s chain: add them at a desk and push its archive</source>
        <translation>رکوردها در زنجیرهٔ یک میز به بایگانی مرکزی می‌آیند: آن‌ها را در یک میز بیفزایید و بایگانی آن را بفرستید</translation>
    </message>
    <message>
        <source>the central archive refused the password of the login %1: put the right one in libpq&apos;s password file (pgpass) (%2)</source>
        <translation>بایگانی مرکزی گذرواژهٔ ورود %1 را نپذیرفت: گذرواژهٔ درست را در فایل گذرواژهٔ libpq ‏(pgpass) بگذارید (%2)</translation>
    </message>
    <message>
        <source>the central archive asks for the password of the login %1, and libpq&apos;s password file (pgpass) has none for it</source>
        <translation>بایگانی مرکزی گذرواژهٔ ورود %1 را می‌خواهد و فایل گذرواژهٔ libpq ‏(pgpass) گذرواژه‌ای برای آن ندارد</translation>
    </message>
</context>
<context>
    <name>CentralArchiveDialog</name>
    <message>
        <source>Central archive</source>
        <translation>بایگانی مرکزی</translation>
    </message>
    <message>
        <source>none: the system&apos;s, or none with sslmode=disable</source>
        <translation>هیچ: گواهی‌های سیستم، یا هیچ با sslmode=disable</translation>
    </message>
    <message>
        <source>&amp;Browse…</source>
        <translation>مرور (&amp;B)…</translation>
    </message>
    <message>
        <source>&amp;Test connection</source>
        <translation>آزمودن اتصال (&amp;T)</translation>
    </message>
    <message>
        <source>&amp;Connection:</source>
        <translation>اتصال (&amp;C):</translation>
    </message>
    <message>
        <source>C&amp;A file:</source>
        <translation>فایل CA ‏(&amp;A):</translation>
    </message>
    <message>
        <source>&amp;Desk&apos;s name:</source>
        <translation>نام میز (&amp;D):</translation>
    </message>
    <message>
        <source>Leave the connection empty to feed no central archive. Passwords are not kept here: put them in libpq&apos;s password file (pgpass).</source>
        <translation>اگر نمی‌خواهید به بایگانی مرکزی‌ای بفرستید، اتصال را خالی بگذارید. گذرواژه‌ها اینجا نگه داشته نمی‌شوند: آن‌ها را در فایل گذرواژهٔ libpq ‏(pgpass) بگذارید.</translation>
    </message>
    <message>
        <source>The certificate authority&apos;s file</source>
        <translation>فایل مرجع صدور گواهی</translation>
    </message>
    <message>
        <source>Certificates (*.crt *.pem *.cer);;All files (*)</source>
        <translation>گواهی‌ها (*.crt *.pem *.cer);;همهٔ فایل‌ها (*)</translation>
    </message>
    <message>
        <source>No connection is named.</source>
        <translation>هیچ اتصالی نام برده نشده است.</translation>
    </message>
    <message>
        <source>Connecting…</source>
        <translation>در حال اتصال…</translation>
    </message>
    <message>
        <source>Not connected: %1</source>
        <translation>وصل نشد: %1</translation>
    </message>
    <message numerus="yes">
        <source>Connected: the central archive holds %n record(s); desks: %1.</source>
        <translation>
            <numerusform>وصل شد: بایگانی مرکزی %n رکورد دارد؛ میزها: %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>New &amp;identity…</source>
        <translation>شناسهٔ تازه… (&amp;I)</translation>
    </message>
    <message>
        <source>Only for a copy of another desk&apos;s archive (the central archive says so): this archive then feeds the central archive as a desk of its own, under the name above.</source>
        <translation>تنها برای رونوشتی از بایگانی میزی دیگر (بایگانی مرکزی چنین می‌گوید): این بایگانی سپس به نام بالا، چون میزی جداگانه، به بایگانی مرکزی می‌فرستد.</translation>
    </message>
    <message>
        <source>The link is not verified: its sslmode does not check the server&apos;s certificate and name, so whoever is on the network between could read or change what is sent.</source>
        <translation>پیوند بررسی‌شده نیست: sslmode آن گواهی و نام کارگزار را نمی‌سنجد، پس هر که در شبکهٔ میان باشد می‌تواند آنچه فرستاده می‌شود را بخواند یا تغییر دهد.</translation>
    </message>
    <message>
        <source>Type the new desk&apos;s name first: a copy feeds the central archive under a name of its own.</source>
        <translation>نخست نام میز تازه را بنویسید: رونوشت به نامی از آنِ خود به بایگانی مرکزی می‌فرستد.</translation>
    </message>
    <message>
        <source>Give this desk&apos;s archive a new identity, to feed the central archive as desk %1?

Do this only when this archive is a copy of another desk&apos;s (the central archive refuses it as one). Its records stay here and go to the central archive under the new name.</source>
        <translation>به بایگانی این میز شناسهٔ تازه داده شود تا به نام میز %1 به بایگانی مرکزی بفرستد؟

این کار را تنها هنگامی بکنید که این بایگانی رونوشتی از بایگانی میزی دیگر است (بایگانی مرکزی آن را چون رونوشت نمی‌پذیرد). رکوردهایش همین‌جا می‌مانند و به نام تازه به بایگانی مرکزی می‌روند.</translation>
    </message>
    <message>
        <source>No new identity: %1</source>
        <translation>شناسهٔ تازه داده نشد: %1</translation>
    </message>
    <message>
        <source>This archive&apos;s identity is now %1. OK keeps the desk&apos;s new name %2; its records then go to the central archive under it.</source>
        <translation>شناسهٔ این بایگانی اکنون %1 است. «تأیید» نام تازهٔ میز، %2، را نگه می‌دارد؛ سپس رکوردهایش به این نام به بایگانی مرکزی می‌روند.</translation>
    </message>
    <message>
        <source>Not kept: %1</source>
        <translation>نگه داشته نشد: %1</translation>
    </message>
</context>
<context>
    <name>CentralSender</name>
    <message>
        <source>Nothing was sent, and nothing is lost here. If this PC is a desk of its own, give its archive a new identity and the desk a new name (New identity… in Central archive…, or ostra12-archive central new-identity), and its records go to the centre under that name.</source>
        <translation>چیزی فرستاده نشد و اینجا چیزی از دست نرفته است. اگر این رایانه میزی جداگانه است، به بایگانی‌اش شناسهٔ تازه و به میز نامی تازه بدهید («شناسهٔ تازه…» در «بایگانی مرکزی…»، یا ‎ostra12-archive central new-identity‎)؛ آنگاه رکوردهایش به آن نام به مرکز می‌روند.</translation>
    </message>
    <message>
        <source>this archive is a copy of one that already feeds the central archive as desk %1, or an older backup of it: the centre holds that archive&apos;s chain to link %2, this one ends at link %3. %4</source>
        <translation>این بایگانی رونوشتی از بایگانی‌ای است که هم‌اکنون به نام میز %1 به بایگانی مرکزی می‌فرستد، یا پشتیبانی کهنه‌تر از آن: مرکز زنجیرهٔ آن بایگانی را تا حلقهٔ %2 دارد و این یکی در حلقهٔ %3 پایان می‌یابد. %4</translation>
    </message>
    <message>
        <source>this archive is a copy of one that already feeds the central archive as desk %1: the two went on apart, and the centre&apos;s link %2 is not this archive&apos;s. %3</source>
        <translation>این بایگانی رونوشتی از بایگانی‌ای است که هم‌اکنون به نام میز %1 به بایگانی مرکزی می‌فرستد: این دو جدا از هم پیش رفته‌اند و حلقهٔ %2 مرکز از آنِ این بایگانی نیست. %3</translation>
    </message>
    <message>
        <source>the central archive refuses this desk: %1. Choose another name for this desk in Central archive… (or central push --desk NAME)</source>
        <translation>بایگانی مرکزی این میز را نمی‌پذیرد: %1. در «بایگانی مرکزی…» نام دیگری برای این میز برگزینید (یا ‎central push --desk NAME‎)</translation>
    </message>
    <message>
        <source>the central archive refuses this desk: %1. Give the desk its name there back in Central archive…</source>
        <translation>بایگانی مرکزی این میز را نمی‌پذیرد: %1. در «بایگانی مرکزی…» نامی را که میز آنجا دارد به آن بازگردانید</translation>
    </message>
    <message>
        <source>the central archive refuses this desk: %1. Ask its administrator (central bind)</source>
        <translation>بایگانی مرکزی این میز را نمی‌پذیرد: %1. از سرپرست آن بخواهید (central bind)</translation>
    </message>
    <message>
        <source>the central archive refuses this desk&apos;s chain: %1. Another archive fed it under this desk&apos;s identity (a copy of this archive), or it was changed there</source>
        <translation>بایگانی مرکزی زنجیرهٔ این میز را نمی‌پذیرد: %1. بایگانی دیگری با شناسهٔ این میز به آن فرستاده است (رونوشتی از این بایگانی)، یا آنجا تغییر داده شده است</translation>
    </message>
    <message>
        <source>the central archive refuses this desk: %1</source>
        <translation>بایگانی مرکزی این میز را نمی‌پذیرد: %1</translation>
    </message>
</context>
<context>
    <name>ChainReport</name>
    <message>
        <source>record %1</source>
        <translation>رکورد %1</translation>
    </message>
    <message>
        <source>event %1</source>
        <translation>رویداد %1</translation>
    </message>
    <message>
        <source>link %1 (%2): its contents no longer match its digest: it was edited</source>
        <translation>حلقه %1 (%2): محتوایش دیگر با چکیده‌اش جور نیست: ویرایش شده است</translation>
    </message>
    <message>
        <source>links %1 to %2 are missing: they were deleted</source>
        <translation>حلقه‌های %1 تا %2 نیستند: پاک شده‌اند</translation>
    </message>
    <message>
        <source>link %1 is missing: it was deleted</source>
        <translation>حلقه %1 نیست: پاک شده است</translation>
    </message>
    <message>
        <source>%1 has the number of a link already passed (%2): it was put in afterwards</source>
        <translation>%1 شماره حلقه‌ای پیشین (%2) را دارد: بعداً افزوده شده است</translation>
    </message>
    <message>
        <source>%1 has no link: it was put in afterwards</source>
        <translation>%1 حلقه ندارد: بعداً افزوده شده است</translation>
    </message>
    <message>
        <source>the chain ends at link %1 but a seal names link %2: links after %1 were removed</source>
        <translation>زنجیره در حلقه %1 پایان می‌یابد ولی مهری حلقه %2 را نام می‌برد: حلقه‌های پس از %1 برداشته شده‌اند</translation>
    </message>
    <message>
        <source>link %1 does not match its seal: the chain was rewritten after the seal was printed</source>
        <translation>حلقه %1 با مهرش جور نیست: زنجیره پس از چاپ مهر بازنویسی شده است</translation>
    </message>
    <message>
        <source>the archive has no chain yet: open it once with the window or an import</source>
        <translation>بایگانی هنوز زنجیره ندارد: یک بار آن را با پنجره یا یک ورود باز کنید</translation>
    </message>
    <message numerus="yes">
        <source>and %n more problem(s)</source>
        <translation>
            <numerusform>و %n مشکل دیگر</numerusform>
        </translation>
    </message>
    <message>
        <source>ok: the archive is empty</source>
        <translation>درست: بایگانی خالی است</translation>
    </message>
    <message>
        <source>ok: %1 records and events, seal %2</source>
        <translation>درست: %1 رکورد و رویداد، مهر %2</translation>
    </message>
    <message numerus="yes">
        <source>not ok: %n problem(s) in %1 records and events</source>
        <translation>
            <numerusform>نادرست: %n مشکل در %1 رکورد و رویداد</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: its desk, port or bytes as received are not those of the link that brought it: they were changed</source>
        <translation>%1: میز، درگاه یا بایت‌های دریافتی‌اش همان‌های حلقه‌ای که آن را آورد نیست: تغییر داده شده‌اند</translation>
    </message>
</context>
<context>
    <name>CommControl</name>
    <message>
        <source>the lock file %1 blocks it; it names no process, so remove it (it may take root: sudo rm %1), then press Set Port</source>
        <translation>پروندهٔ قفل %1 مانع است و نام هیچ فرایندی در آن نیست؛ آن را پاک کنید (شاید به دسترسی root نیاز باشد: sudo rm %1)، سپس «تنظیم درگاه» را بزنید</translation>
    </message>
    <message>
        <source>the port is in use by another program (process %1, as the lock file %2 says)</source>
        <translation>درگاه در دست برنامهٔ دیگری است (فرایند %1، به گفتهٔ پروندهٔ قفل %2)</translation>
    </message>
    <message>
        <source>the lock file %1 blocks it, left by process %2, which has ended; remove that file (it may take root: sudo rm %1), then press Set Port</source>
        <translation>پروندهٔ قفل %1 مانع است؛ فرایند %2 که آن را گذاشت پایان یافته است؛ آن پرونده را پاک کنید (شاید به دسترسی root نیاز باشد: sudo rm %1)، سپس «تنظیم درگاه» را بزنید</translation>
    </message>
    <message>
        <source>Invalid port number %1: ports run from %2</source>
        <translation>شمارهٔ درگاه %1 نادرست است: درگاه‌ها از %2 هستند</translation>
    </message>
    <message>
        <source>%1 is open: close it before choosing another port</source>
        <translation>%1 باز است: پیش از انتخاب درگاه دیگر آن را ببندید</translation>
    </message>
    <message>
        <source>cannot apply &quot;%1&quot;: %2</source>
        <translation>«%1» به کار بسته نمی‌شود: %2</translation>
    </message>
    <message>
        <source>no such device</source>
        <translation>چنین دستگاهی نیست</translation>
    </message>
    <message>
        <source>the port is in use by another program</source>
        <translation>درگاه در دست برنامهٔ دیگری است</translation>
    </message>
    <message>
        <source>permission denied (is the user in the dialout group?)</source>
        <translation>دسترسی داده نشد (آیا کاربر در گروه dialout است؟)</translation>
    </message>
    <message>
        <source>%1 is not a serial port</source>
        <translation>%1 درگاه سریال نیست</translation>
    </message>
    <message>
        <source>the port is already open</source>
        <translation>درگاه از پیش باز است</translation>
    </message>
    <message>
        <source>no such device; the link points nowhere</source>
        <translation>چنین دستگاهی نیست؛ پیوند به جایی اشاره نمی‌کند</translation>
    </message>
    <message>
        <source>%1 (%2): the device went away (%3)</source>
        <translation>%1 (%2): دستگاه قطع شد (%3)</translation>
    </message>
    <message>
        <source>%1 (%2): %3</source>
        <translation>%3: ⁦%1 (%2)⁩</translation>
    </message>
</context>
<context>
    <name>CommEvent</name>
    <message>
        <source>line: break received</source>
        <translation>خط: وقفه (break) رسید</translation>
    </message>
    <message>
        <source>line: framing error</source>
        <translation>خط: خطای قاب‌بندی</translation>
    </message>
    <message>
        <source>line: overrun, bytes were lost</source>
        <translation>خط: سرریز، بایت‌هایی از دست رفت</translation>
    </message>
    <message>
        <source>line: parity error</source>
        <translation>خط: خطای توازن</translation>
    </message>
</context>
<context>
    <name>DayReportPreview</name>
    <message>
        <source>Day report</source>
        <translation>گزارش روزانه</translation>
    </message>
    <message>
        <source>&amp;Previous page</source>
        <translation>صفحهٔ قبل (&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Next page</source>
        <translation>صفحهٔ بعد (&amp;N)</translation>
    </message>
    <message>
        <source>Drawing the first page…</source>
        <translation>در حال کشیدن صفحهٔ نخست…</translation>
    </message>
    <message>
        <source>P&amp;rint…</source>
        <translation>چاپ (&amp;R)…</translation>
    </message>
    <message>
        <source>&amp;Save PDF…</source>
        <translation>ذخیرهٔ PDF (&amp;S)…</translation>
    </message>
    <message>
        <source>The day report cannot be drawn: %1</source>
        <translation>گزارش روزانه کشیده نمی‌شود: %1</translation>
    </message>
    <message>
        <source>page %1 of %2</source>
        <translation>صفحه %1 از %2</translation>
    </message>
</context>
<context>
    <name>LineSession</name>
    <message>
        <source>%1 → %2, %3, open</source>
        <translation>%1 → %2، %3، باز</translation>
    </message>
    <message>
        <source>%1 → %2, %3, closed</source>
        <translation>%1 → %2، %3، بسته</translation>
    </message>
    <message>
        <source>; this choice will not be remembered: %1</source>
        <translation>؛ این انتخاب به خاطر سپرده نمی‌شود: %1</translation>
    </message>
    <message>
        <source>not a port name from %1</source>
        <translation>نام درگاهی از %1 نیست</translation>
    </message>
    <message>
        <source>the port &quot;%1&quot; was not taken (%2)</source>
        <translation>درگاه «%1» پذیرفته نشد (%2)</translation>
    </message>
    <message>
        <source>the rate &quot;%1&quot; was not taken (%2)</source>
        <translation>سرعت «%1» پذیرفته نشد (%2)</translation>
    </message>
    <message>
        <source>the device came back and was opened again</source>
        <translation>دستگاه بازگشت و دوباره باز شد</translation>
    </message>
    <message>
        <source>%1 bytes read, %2 transfers decoded, %3 lines, %4 blocks rejected</source>
        <translation>%1 بایت خوانده شد، %2 انتقال رمزگشایی شد، %3 سطر، %4 بلوک رد شد</translation>
    </message>
    <message>
        <source>%1 bytes is not a whole number of 16-byte slots</source>
        <translation>%1 بایت مضرب درستی از خانه‌های ۱۶ بایتی نیست</translation>
    </message>
    <message>
        <source>%1 bytes is too long (at most 256: a header and 15 records)</source>
        <translation>%1 بایت بیش از اندازه است (حداکثر ۲۵۶: یک سرآیند و ۱۵ رکورد)</translation>
    </message>
    <message>
        <source>%1 bytes is too short (at least 32: a header and one record)</source>
        <translation>%1 بایت کمتر از اندازه است (دست‌کم ۳۲: یک سرآیند و یک رکورد)</translation>
    </message>
    <message>
        <source>%1; the transfer under way was cut off</source>
        <translation>%1؛ انتقالی که در جریان بود قطع شد</translation>
    </message>
    <message>
        <source>the device went away in the middle of a transfer: send that transfer again from the device once it is back; it is opened again when it comes back, or by Set Port (%1 → %2)</source>
        <translation>دستگاه در میانهٔ یک انتقال جدا شد: پس از بازگشت دستگاه، آن انتقال را دوباره از دستگاه بفرستید؛ درگاه با بازگشت دستگاه یا با «تنظیم درگاه» دوباره باز می‌شود (⁦%1 → %2⁩)</translation>
    </message>
    <message>
        <source>the device went away; it is opened again when it comes back, or by Set Port (%1 → %2)</source>
        <translation>دستگاه جدا شد؛ درگاه با بازگشت دستگاه یا با «تنظیم درگاه» دوباره باز می‌شود (⁦%1 → %2⁩)</translation>
    </message>
    <message>
        <source>the device went away, and %1 now leads elsewhere; it is not opened until you press Set Port (it led to %2, now to %3)</source>
        <translation>دستگاه جدا شد و %1 اکنون به جای دیگری می‌رود؛ تا «تنظیم درگاه» را نزنید باز نمی‌شود (پیش‌تر به ⁦%2⁩، اکنون به ⁦%3⁩)</translation>
    </message>
    <message>
        <source>the device came back and was opened again; send the transfer it cut off again from the device</source>
        <translation>دستگاه بازگشت و دوباره باز شد؛ انتقالی را که قطع شد دوباره از دستگاه بفرستید</translation>
    </message>
</context>
<context>
    <name>LineSettings</name>
    <message>
        <source>Invalid port settings &quot;%1&quot;: %2</source>
        <translation>تنظیمات درگاه «%1» نادرست است: %2</translation>
    </message>
    <message>
        <source>the rate must be a whole number from %1 to %2</source>
        <translation>سرعت باید عددی صحیح از %1 تا %2 باشد</translation>
    </message>
    <message>
        <source>expected rate,parity,data bits,stop bits</source>
        <translation>انتظار می‌رفت: سرعت،توازن،بیت‌های داده،بیت‌های توقف</translation>
    </message>
    <message>
        <source>the parity must be n, e, o, m or s</source>
        <translation>توازن باید n، e، o، m یا s باشد</translation>
    </message>
    <message>
        <source>the data bits must be 5, 6, 7 or 8</source>
        <translation>بیت‌های داده باید ۵، ۶، ۷ یا ۸ باشند</translation>
    </message>
    <message>
        <source>the stop bits must be 1, 1.5 or 2</source>
        <translation>بیت‌های توقف باید ۱، ۱٫۵ یا ۲ باشند</translation>
    </message>
</context>
<context>
    <name>ListenTool</name>
    <message>
        <source>Decodes a raw capture of the serial line (FILE, or standard input when FILE is absent or
&quot;-&quot;), or listens on serial port Com N, and writes the report as a saved report file holds
it: Windows-1256, CR LF line ends. A summary goes to standard error. Each transfer&apos;s lines
are written as soon as its END has been read.

Exit status: 0 done; 1 a port error or the report could not be written; 2 a bad option or
an input that could not be read (the summary then says where it was cut short).</source>
        <translation>ضبط خام خط سریال (FILE، یا ورودی استاندارد هنگامی که FILE نیست یا «-» است) را رمزگشایی
می‌کند، یا به درگاه سریال Com N گوش می‌دهد، و گزارش را همان‌گونه می‌نویسد که پرونده گزارش
ذخیره‌شده دارد: Windows-1256، پایان سطر CR LF. چکیده به خطای استاندارد می‌رود. سطرهای هر
انتقال همین که END آن خوانده شد نوشته می‌شوند.

وضعیت خروج: 0 انجام شد؛ 1 خطای درگاه یا گزارش نوشته نشد؛ 2 گزینه نادرست یا ورودی‌ای که
خوانده نشد (چکیده آنگاه می‌گوید کجا قطع شد).</translation>
    </message>
    <message>
        <source>Show this text.</source>
        <translation>همین متن را نشان می‌دهد.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>نسخه را نشان می‌دهد.</translation>
    </message>
    <message>
        <source>Write UTF-8 with LF line ends, for a terminal.</source>
        <translation>UTF-8 با پایان سطر LF بنویس، برای پایانه.</translation>
    </message>
    <message>
        <source>Listen on Com N instead of reading a capture.</source>
        <translation>به جای خواندن ضبط، به Com N گوش بده.</translation>
    </message>
    <message>
        <source>The line&apos;s rate with --com (default 9600).</source>
        <translation>سرعت خط همراه ‎--com‎ (پیش‌فرض 9600).</translation>
    </message>
    <message>
        <source>With --com, stop after K decoded transfers (default: until interrupted).</source>
        <translation>همراه ‎--com‎، پس از K انتقال رمزگشایی‌شده بایست (پیش‌فرض: تا قطع شدن).</translation>
    </message>
    <message>
        <source>The capture; standard input when absent or -.</source>
        <translation>ضبط؛ ورودی استاندارد هنگامی که نیست یا - است.</translation>
    </message>
    <message>
        <source>--%1 goes with --com</source>
        <translation>‎--%1‎ همراه ‎--com‎ می‌آید</translation>
    </message>
    <message>
        <source>more than one FILE given</source>
        <translation>بیش از یک FILE داده شده است</translation>
    </message>
    <message>
        <source>give either FILE or --com, not both</source>
        <translation>یا FILE یا ‎--com‎ را بدهید، نه هر دو</translation>
    </message>
    <message>
        <source>With --com, also keep every record received in the archive FILE, as the window does (the window&apos;s archive: %1).</source>
        <translation>همراه ‎--com‎، هر رکورد دریافتی را مانند پنجره در بایگانی FILE نیز نگه دار (بایگانی پنجره: %1).</translation>
    </message>
    <message>
        <source>%1 records were not archived: %2</source>
        <translation>%1 رکورد بایگانی نشد: %2</translation>
    </message>
    <message>
        <source>With --archive, also feed the central archive CONNECTION (postgresql://… or host=… dbname=…); records wait at the desk while it cannot be reached.</source>
        <translation>با ‎--archive‎، بایگانی مرکزی CONNECTION را هم پر کن (‎postgresql://…‎ یا ‎host=… dbname=…‎)؛ تا وقتی به آن دسترسی نیست رکوردها در میز می‌مانند.</translation>
    </message>
    <message>
        <source>--central and --desk go with --archive</source>
        <translation>‎--central‎ و ‎--desk‎ با ‎--archive‎ می‌آیند</translation>
    </message>
    <message>
        <source>The desk&apos;s name, in the archive&apos;s chain and the central archive (default: the window&apos;s setting, else the host name).</source>
        <translation>نام میز، در زنجیرهٔ بایگانی و در بایگانی مرکزی (پیش‌فرض: تنظیم پنجره، وگرنه نام رایانه).</translation>
    </message>
</context>
<context>
    <name>OptionNumbers</name>
    <message>
        <source>--%1 takes a whole number from %2 to %3, not &apos;%4&apos;</source>
        <translation>‎--%1‎ عدد درستی از %2 تا %3 می‌گیرد، نه «%4»</translation>
    </message>
</context>
<context>
    <name>OutputFile</name>
    <message>
        <source>it is a folder</source>
        <translation>پوشه است</translation>
    </message>
    <message>
        <source>it is Ostra12&apos;s own file %1, which an output would destroy</source>
        <translation>این پرونده خود Ostra12 است (%1) و خروجی آن را نابود می‌کند</translation>
    </message>
    <message>
        <source>standard output</source>
        <translation>خروجی استاندارد</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 نوشته نمی‌شود: %2</translation>
    </message>
    <message>
        <source>it was not opened</source>
        <translation>باز نشده بود</translation>
    </message>
</context>
<context>
    <name>PlatformFiles</name>
    <message>
        <source>a symbolic link</source>
        <translation>یک پیوند نمادین</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>یک پوشه</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>پرونده‌ای معمولی نیست</translation>
    </message>
</context>
<context>
    <name>PortNames</name>
    <message>
        <source>%1 to %2</source>
        <translation>⁦%1⁩ تا ⁦%2⁩</translation>
    </message>
    <message>
        <source>%1: no such device</source>
        <translation>چنین دستگاهی نیست: ⁦%1⁩</translation>
    </message>
    <message>
        <source>serial number %1</source>
        <translation>شمارهٔ سریال ⁦%1⁩</translation>
    </message>
</context>
<context>
    <name>PortSettingsStore</name>
    <message>
        <source>Cannot save the port settings in %1: access denied</source>
        <translation>تنظیمات درگاه در %1 ذخیره نمی‌شود: دسترسی داده نشد</translation>
    </message>
    <message>
        <source>Cannot save the central archive&apos;s settings in %1: access denied</source>
        <translation>تنظیمات بایگانی مرکزی را نمی‌توان در %1 ذخیره کرد: دسترسی رد شد</translation>
    </message>
</context>
<context>
    <name>PortSetup</name>
    <message>
        <source>no port chosen</source>
        <translation>درگاهی انتخاب نشده است</translation>
    </message>
    <message>
        <source>ports run from %1</source>
        <translation>درگاه‌ها از %1 هستند</translation>
    </message>
</context>
<context>
    <name>ProgramIdentity</name>
    <message>
        <source>%1, built %2, SHA-256 %3</source>
        <translation>%1، ساخته %2، SHA-256 %3</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>نامعلوم</translation>
    </message>
</context>
<context>
    <name>RecordArchive</name>
    <message>
        <source>the folder %1 cannot be made</source>
        <translation>پوشه %1 ساخته نمی‌شود</translation>
    </message>
    <message>
        <source>there is no record %1</source>
        <translation>رکورد %1 نیست</translation>
    </message>
    <message>
        <source>%1; it could not be kept aside to start afresh</source>
        <translation>%1؛ کنار گذاشتن آن برای آغاز دوباره ممکن نشد</translation>
    </message>
    <message>
        <source>there is no archive at %1</source>
        <translation>در %1 بایگانی‌ای نیست</translation>
    </message>
    <message>
        <source>%1 is a folder, not an archive; nothing was changed</source>
        <translation>%1 پوشه است، نه بایگانی؛ چیزی تغییر نکرد</translation>
    </message>
    <message>
        <source>%1 is not a regular file, so not an archive; nothing was changed</source>
        <translation>%1 پرونده معمولی نیست، پس بایگانی نیست؛ چیزی تغییر نکرد</translation>
    </message>
    <message>
        <source>cannot read the archive %1: %2</source>
        <translation>بایگانی %1 خوانده نمی‌شود: %2</translation>
    </message>
    <message>
        <source>%1 is empty: it is not an archive</source>
        <translation>%1 خالی است: بایگانی نیست</translation>
    </message>
    <message>
        <source>%1 is not an Ostra12 archive (it is not a database); nothing was changed</source>
        <translation>%1 بایگانی Ostra12 نیست (پایگاه داده نیست)؛ چیزی تغییر نکرد</translation>
    </message>
    <message>
        <source>%1 is another program&apos;s database, not an Ostra12 archive; nothing was changed</source>
        <translation>%1 پایگاه داده برنامه دیگری است، نه بایگانی Ostra12؛ چیزی تغییر نکرد</translation>
    </message>
    <message>
        <source>the archive %1 is damaged (%2); it was left as it is</source>
        <translation>بایگانی %1 آسیب دیده است (%2)؛ همان‌گونه که بود رها شد</translation>
    </message>
    <message>
        <source>the archive was written by a newer Ostra12 (layout %1); it was left as it is</source>
        <translation>بایگانی را Ostra12 تازه‌تری نوشته است (ساختار %1)؛ همان‌گونه که بود رها شد</translation>
    </message>
    <message>
        <source>%1 is an empty database, not an Ostra12 archive</source>
        <translation>%1 پایگاه داده خالی است، نه بایگانی Ostra12</translation>
    </message>
    <message>
        <source>the archive says layout %1 but has no table %2; open it once with the window or an import to mend it</source>
        <translation>بایگانی ساختار %1 را می‌گوید اما جدول %2 را ندارد؛ برای درست شدن، یک بار با پنجره یا با import بازش کنید</translation>
    </message>
    <message>
        <source>the records already stored could not be told apart</source>
        <translation>رکوردهای از پیش ذخیره‌شده از دیگران بازشناخته نشدند</translation>
    </message>
    <message>
        <source>the check was stopped</source>
        <translation>وارسی متوقف شد</translation>
    </message>
    <message>
        <source>the archive has no identity yet: open it once with the window or an import</source>
        <translation>بایگانی هنوز شناسه ندارد: یک بار آن را با پنجره یا یک وارد کردن باز کنید</translation>
    </message>
    <message>
        <source>the archive&apos;s identity is missing</source>
        <translation>شناسهٔ بایگانی نیست</translation>
    </message>
</context>
<context>
    <name>ReportFile</name>
    <message>
        <source>Cannot save %1: %2</source>
        <translation>%1 ذخیره نمی‌شود: %2</translation>
    </message>
    <message>
        <source>%1; putting the old content back failed too</source>
        <translation>%1؛ بازگرداندن محتوای پیشین نیز ناموفق بود</translation>
    </message>
    <message>
        <source>too many levels of symbolic links</source>
        <translation>پیوندهای نمادین بیش از اندازه تو در تو هستند</translation>
    </message>
    <message>
        <source>it is a folder</source>
        <translation>این یک پوشه است</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>پرونده فقط‌خواندنی است</translation>
    </message>
</context>
<context>
    <name>ReportJournal</name>
    <message>
        <source>the folder %1 cannot be made</source>
        <translation>پوشهٔ %1 ساخته نمی‌شود</translation>
    </message>
    <message>
        <source>another Ostra12 window keeps the journal</source>
        <translation>پنجرهٔ دیگری از Ostra12 دفتر را نگه می‌دارد</translation>
    </message>
    <message>
        <source>the folder %1 cannot be written</source>
        <translation>در پوشهٔ %1 نوشته نمی‌شود</translation>
    </message>
    <message>
        <source>%1 is not a report and cannot be moved aside</source>
        <translation>%1 گزارش نیست و کنار گذاشته نمی‌شود</translation>
    </message>
    <message>
        <source>The unsaved lines could not be kept aside in %1.</source>
        <translation>سطرهای ذخیره‌نشده در %1 کنار گذاشته نشدند.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Ostra12 Database</source>
        <translation>پایگاه داده Ostra12</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>ذخیره (&amp;S)</translation>
    </message>
    <message>
        <source>Set &amp;Port</source>
        <translation>تنظیم (&amp;P)</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>پاک کردن (&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Archive</source>
        <translation>بایگانی (&amp;A)</translation>
    </message>
    <message>
        <source>Every record received, to search, total, export and print (Ctrl+F)</source>
        <translation>همهٔ رکوردهای دریافتی، برای جستجو، جمع، خروجی و چاپ (Ctrl+F)</translation>
    </message>
    <message>
        <source>1 line received between %1 and %2 was not saved when Ostra12 last stopped. Put it back in the report?</source>
        <translation>۱ سطر دریافت‌شده میان %1 و %2 هنگام توقف پیشین Ostra12 ذخیره نشده بود. به گزارش بازگردانده شود؟</translation>
    </message>
    <message>
        <source>%1 lines received between %2 and %3 were not saved when Ostra12 last stopped. Put them back in the report?</source>
        <translation>%1 سطر دریافت‌شده میان %2 و %3 هنگام توقف پیشین Ostra12 ذخیره نشده بود. به گزارش بازگردانده شوند؟</translation>
    </message>
    <message>
        <source>The %1 saved lines before them come back with them, as the report stood, so that numbering goes on where it stopped.</source>
        <translation>%1 سطر ذخیره‌شدهٔ پیش از آن‌ها نیز، همان‌گونه که گزارش بود، بازمی‌گردند تا شماره‌گذاری از همان‌جا ادامه یابد.</translation>
    </message>
    <message>
        <source>The last line was cut short when Ostra12 stopped; it is put back as it is: “%1”</source>
        <translation>سطر آخر هنگام توقف Ostra12 ناتمام ماند؛ همان‌گونه که هست بازگردانده می‌شود: «%1»</translation>
    </message>
    <message>
        <source>Text file(*.txt)</source>
        <translation>پرونده متنی(*.txt)</translation>
    </message>
    <message>
        <source>last transfer: %1 bytes decoded</source>
        <translation>آخرین انتقال: %1 بایت رمزگشایی شد</translation>
    </message>
    <message>
        <source>last transfer rejected: %1</source>
        <translation>آخرین انتقال رد شد: %1</translation>
    </message>
    <message numerus="yes">
        <source>; %n of its records already archived</source>
        <translation>
            <numerusform>؛ %n رکورد آن از پیش بایگانی شده بود</numerusform>
        </translation>
    </message>
    <message>
        <source>The archive of received records was damaged. It was kept aside as %1, and a new archive was started.</source>
        <translation>بایگانی رکوردهای دریافتی آسیب دیده بود. با نام %1 کنار گذاشته شد و بایگانی تازه‌ای آغاز شد.</translation>
    </message>
    <message>
        <source>Cannot save %1: it is the journal of unsaved lines; choose another name</source>
        <translation>%1 ذخیره نمی‌شود: این دفتر سطرهای ذخیره‌نشده است؛ نام دیگری برگزینید</translation>
    </message>
    <message>
        <source>File Saved Successfully.</source>
        <translation>پرونده با موفقیت ذخیره شد.</translation>
    </message>
    <message>
        <source>File Save Failed.</source>
        <translation>ذخیرهٔ پرونده ناموفق بود.</translation>
    </message>
    <message>
        <source>The report has changes that are not saved.</source>
        <translation>گزارش تغییرات ذخیره‌نشده دارد.</translation>
    </message>
    <message>
        <source>Save the report before closing?</source>
        <translation>پیش از بستن، گزارش ذخیره شود؟</translation>
    </message>
    <message>
        <source>Clear the report? Lines not saved are lost.</source>
        <translation>گزارش پاک شود؟ سطرهای ذخیره‌نشده از دست می‌روند.</translation>
    </message>
    <message>
        <source>The link to the central archive is not verified: its sslmode does not check the server&apos;s certificate and name.</source>
        <translation>پیوند با بایگانی مرکزی بررسی‌شده نیست: sslmode آن گواهی و نام کارگزار را نمی‌سنجد.</translation>
    </message>
</context>
<context>
    <name>Windows1256</name>
    <message>
        <source>line %1 holds a character that Windows-1256 cannot represent (U+%2)</source>
        <translation>سطر %1 نویسه‌ای دارد که Windows-1256 نمی‌تواند نشان دهد (U+%2)</translation>
    </message>
    <message>
        <source>Line %1 holds “%2” (U+%3), which Windows-1256 cannot represent.</source>
        <translation>سطر %1 «%2» (U+%3) را دارد که Windows-1256 نمی‌تواند نشان دهد.</translation>
    </message>
</context>
<context>
    <name>ostra::RecordKeeper</name>
    <message>
        <source>The journal of unsaved lines was not a report; it was kept aside as %1.</source>
        <translation>دفتر سطرهای ذخیره‌نشده گزارش نبود؛ کنار گذاشته شد: %1.</translation>
    </message>
    <message>
        <source>Unsaved lines are not being kept against a crash: %1.</source>
        <translation>سطرهای ذخیره‌نشده در برابر خرابی نگه داشته نمی‌شوند: %1.</translation>
    </message>
    <message>
        <source>The unsaved lines of the last run were kept aside in %1.</source>
        <translation>سطرهای ذخیره‌نشدهٔ اجرای پیشین در %1 کنار گذاشته شدند.</translation>
    </message>
    <message>
        <source>Received records are not being archived: %1.</source>
        <translation>رکوردهای دریافتی بایگانی نمی‌شوند: %1.</translation>
    </message>
    <message numerus="yes">
        <source> %n records wait here and are archived once the archive can be written.</source>
        <translation>
            <numerusform> %n رکورد در انتظارند و همین که بایگانی نوشتنی شود بایگانی می‌شوند.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Central archive unreachable since %1, %n records waiting.</source>
        <translation>
            <numerusform>بایگانی مرکزی از %1 در دسترس نیست، %n رکورد در انتظار.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Central archive refuses this desk&apos;s records: %1 %n records waiting.</source>
        <translation>
            <numerusform>بایگانی مرکزی رکوردهای این میز را نمی‌پذیرد: %1 %n رکورد در انتظار.</numerusform>
        </translation>
    </message>
</context>
</TS>
