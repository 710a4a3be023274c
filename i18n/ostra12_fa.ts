<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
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
</context>
<context>
    <name>ArchiveWindow</name>
    <message>
        <source>Ostra12 Archive</source>
        <translation>بایگانی Ostra12</translation>
    </message>
    <message>
        <source>&amp;From</source>
        <translation>&amp;از</translation>
    </message>
    <message>
        <source>&amp;To</source>
        <translation>&amp;تا</translation>
    </message>
    <message>
        <source>&amp;Identifier</source>
        <translation>&amp;شناسه</translation>
    </message>
    <message>
        <source>part of it</source>
        <translation>بخشی از آن</translation>
    </message>
    <message>
        <source>Code &amp;A</source>
        <translation>کد &amp;A</translation>
    </message>
    <message>
        <source>Code &amp;B</source>
        <translation>کد &amp;B</translation>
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
        <translation>خروجی &amp;CSV…</translation>
    </message>
    <message>
        <source>Export &amp;report…</source>
        <translation>خروجی &amp;گزارش…</translation>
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
        <translation>&amp;چاپ قبض…</translation>
    </message>
    <message>
        <source>Print &amp;day report…</source>
        <translation>چاپ گزارش &amp;روزانه…</translation>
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
        <source>%1 → %2: the device went away; it is opened again when it comes back, or by Set Port</source>
        <translation>%1 → %2: دستگاه قطع شد؛ با بازگشت آن یا با «تنظیم درگاه» دوباره باز می‌شود</translation>
    </message>
    <message>
        <source>%1 → %2: the device went away, and %1 now leads to %3 instead; it is not opened until you press Set Port</source>
        <translation>%1 → %2: دستگاه قطع شد و %1 اکنون به %3 می‌رسد؛ تا «تنظیم درگاه» را نزنید باز نمی‌شود</translation>
    </message>
    <message>
        <source>the device came back and was opened again</source>
        <translation>دستگاه بازگشت و دوباره باز شد</translation>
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
    <name>PortSettingsStore</name>
    <message>
        <source>Cannot save the port settings in %1: access denied</source>
        <translation>تنظیمات درگاه در %1 ذخیره نمی‌شود: دسترسی داده نشد</translation>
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
        <translation>&amp;ذخیره</translation>
    </message>
    <message>
        <source>Set &amp;Port</source>
        <translation>تنظیم &amp;درگاه</translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation>&amp;پاک کردن</translation>
    </message>
    <message>
        <source>&amp;Archive</source>
        <translation>&amp;بایگانی</translation>
    </message>
    <message>
        <source>Every record received, to search, total, export and print (Ctrl+F)</source>
        <translation>همهٔ رکوردهای دریافتی، برای جستجو، جمع، خروجی و چاپ (Ctrl+F)</translation>
    </message>
    <message>
        <source>The journal of unsaved lines was not a report; it was kept aside as %1.</source>
        <translation>دفتر سطرهای ذخیره‌نشده گزارش نبود؛ کنار گذاشته شد: %1.</translation>
    </message>
    <message>
        <source>Unsaved lines are not being kept against a crash: %1.</source>
        <translation>سطرهای ذخیره‌نشده در برابر خرابی نگه داشته نمی‌شوند: %1.</translation>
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
        <source>The unsaved lines of the last run were kept aside in %1.</source>
        <translation>سطرهای ذخیره‌نشدهٔ اجرای پیشین در %1 کنار گذاشته شدند.</translation>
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
        <source>Received records are not being archived: %1.</source>
        <translation>رکوردهای دریافتی بایگانی نمی‌شوند: %1.</translation>
    </message>
    <message numerus="yes">
        <source> %n records wait here and are archived once the archive can be written.</source>
        <translation>
            <numerusform> %n رکورد در انتظارند و همین که بایگانی نوشتنی شود بایگانی می‌شوند.</numerusform>
        </translation>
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
</TS>
