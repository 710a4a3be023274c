<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The texts of Qt's own buttons and dialogs that the program shows, in Persian (from Qt's
     Persian translation), so that the Windows build, which ships no Qt translations, has them too. -->
<TS version="2.1" language="fa_IR">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Drive</source>
        <translation>درایو</translation>
    </message>
    <message>
        <source>File Folder</source>
        <comment>Match Windows Explorer</comment>
        <translation>پوشهٔ پرونده</translation>
    </message>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>پوشه</translation>
    </message>
</context>
<context>
    <name>QPageSetupWidget</name>
    <message>
        <source>CC</source>
        <translation>CC</translation>
    </message>
    <message>
        <source>DD</source>
        <translation>DD</translation>
    </message>
    <message>
        <source>in</source>
        <translation>اینچ</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>میلیمتر</translation>
    </message>
    <message>
        <source>pt</source>
        <translation>نقطه</translation>
    </message>
    <message>
        <source>P̸</source>
        <translation>P̸</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>فرم</translation>
    </message>
    <message>
        <source>bottom margin</source>
        <translation>حاشیهٔ پایین</translation>
    </message>
    <message>
        <source>Paper</source>
        <translation>کاغذ</translation>
    </message>
    <message>
        <source>Paper source:</source>
        <translation>منبع کاغذ:</translation>
    </message>
    <message>
        <source>right margin</source>
        <translation>حاشیهٔ راست</translation>
    </message>
    <message>
        <source>Pica (P̸)</source>
        <translation>پیکا (P̸)</translation>
    </message>
    <message>
        <source>Margins</source>
        <translation>حاشیه‌ها</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>سفارشی</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>افقی</translation>
    </message>
    <message>
        <source>Page Layout</source>
        <translation>چینش صفحه</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>عرض:</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>جهت</translation>
    </message>
    <message>
        <source>Didot (DD)</source>
        <translation>دیوت (DD)</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>عمودی</translation>
    </message>
    <message>
        <source>Page order:</source>
        <translation>ترتیب صفحات:</translation>
    </message>
    <message>
        <source>top margin</source>
        <translation>حاشیهٔ بالا</translation>
    </message>
    <message>
        <source>left margin</source>
        <translation>حاشیهٔ چپ</translation>
    </message>
    <message>
        <source>Page size:</source>
        <translation>اندازهٔ صفحه:</translation>
    </message>
    <message>
        <source>Cicero (CC)</source>
        <translation>سیسرو (CC)</translation>
    </message>
    <message>
        <source>Reverse portrait</source>
        <translation>عمودی معکوس</translation>
    </message>
    <message>
        <source>Millimeters (mm)</source>
        <translation>میلی‌متر (mm)</translation>
    </message>
    <message>
        <source>Points (pt)</source>
        <translation>نقطه (pt)</translation>
    </message>
    <message>
        <source>Pages per sheet:</source>
        <translation>تعداد صفحه در کاغذ:</translation>
    </message>
    <message>
        <source>Inches (in)</source>
        <translation>اینچ (in)</translation>
    </message>
    <message>
        <source>Reverse landscape</source>
        <translation>افقی معکوس</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>ارتفاع:</translation>
    </message>
</context>
<context>
    <name>QDialogButtonBox</name>
    <message>
        <source>OK</source>
        <translation>تأیید</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>تأیید</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;نه</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;بله</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>راهنما</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>بازکردن</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>ذخیره</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>لغو</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>اعمال</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>بستن</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>بازتنظیم</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>تلاش دوباره</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>بازنشانی پیش‌فرض‌ها</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>انصراف</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>نادیده گرفتن</translation>
    </message>
    <message>
        <source>N&amp;o to All</source>
        <translation>ن&amp;ه برای همه</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>ذخیرهٔ همه</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>دورانداختن</translation>
    </message>
    <message>
        <source>Yes to &amp;All</source>
        <translation>&amp;بله برای همه</translation>
    </message>
</context>
<context>
    <name>QPrintDialog</name>
    <message>
        <source>OK</source>
        <translation>تأیید</translation>
    </message>
    <message>
        <source>Even Pages</source>
        <translation>صفحات زوج</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>چاپ</translation>
    </message>
    <message>
        <source>&amp;Options &lt;&lt;</source>
        <translation>&amp;تنظیمات &lt;&lt;</translation>
    </message>
    <message>
        <source>&amp;Options &gt;&gt;</source>
        <translation>&amp;تنظیمات &gt;&gt;</translation>
    </message>
    <message>
        <source>Left to Right, Top to Bottom</source>
        <translation>چپ به راست، بالا به پایین</translation>
    </message>
    <message>
        <source>Right to Left, Bottom to Top</source>
        <translation>راست به چپ، پایین به بالا</translation>
    </message>
    <message>
        <source>Write PDF file</source>
        <translation>نوشتن روی پروندهٔ PDF</translation>
    </message>
    <message>
        <source>&amp;Print</source>
        <translation>&amp;چاپ</translation>
    </message>
    <message>
        <source>1 (1x1)</source>
        <translation>‪۱ (۱×۱)‬</translation>
    </message>
    <message>
        <source>Options &apos;Pages Per Sheet&apos; and &apos;Page Set&apos; cannot be used together.
Please turn one of those options off.</source>
        <translation>گزینه‌های «تعداد صفحات در ورق» و «مجموعه صفحات» نمی‌توانند در کنار هم استفاده شوند.
لطفاً یکی از این گزینه‌ها را غیرفعال کنید.</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to overwrite it?</source>
        <translation>‫‪%1‬ هم‌اکنون وجود دارد.‬
آیا می‌خواهید آن را بازنویسی کنید؟</translation>
    </message>
    <message>
        <source>2 (2x1)</source>
        <translation>‪۲ (۲×۱)‬</translation>
    </message>
    <message>
        <source>Left to Right, Bottom to Top</source>
        <translation>چپ به راست، پایین به بالا</translation>
    </message>
    <message>
        <source>4 (2x2)</source>
        <translation>‪۴ (۲×۲)‬</translation>
    </message>
    <message>
        <source>Odd Pages</source>
        <translation>صفحات فرد</translation>
    </message>
    <message>
        <source>Local file</source>
        <translation>پروندهٔ محلی</translation>
    </message>
    <message>
        <source>6 (2x3)</source>
        <translation>‪۶ (۲×۳)‬</translation>
    </message>
    <message>
        <source>16 (4x4)</source>
        <translation>‪۱۶ (۴×۴)‬</translation>
    </message>
    <message>
        <source>Print to File (PDF)</source>
        <translation>‫چاپ کردن روی پرونده ‪(PDF)‬‬</translation>
    </message>
    <message>
        <source>Print To File ...</source>
        <translation>چاپ روی پرونده ...</translation>
    </message>
    <message>
        <source>9 (3x3)</source>
        <translation>‪۹ (۳×۳)‬</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>خودکار</translation>
    </message>
    <message>
        <source>Right to Left, Top to Bottom</source>
        <translation>راست به چپ، بالا به پایین</translation>
    </message>
    <message>
        <source>Bottom to Top, Left to Right</source>
        <translation>پایین به بالا، چپ به راست</translation>
    </message>
    <message>
        <source>The &apos;From&apos; value cannot be greater than the &apos;To&apos; value.</source>
        <translation>مقدار &apos;از&apos; نمی‌تواند از مقدار &apos;تا&apos; بزرگتر باشد.</translation>
    </message>
    <message>
        <source>All Pages</source>
        <translation>تمام صفحات</translation>
    </message>
    <message>
        <source>%1 is a directory.
Please choose a different file name.</source>
        <translation>‫‪%1‬ یک پوشه است.‬
لطفاً یک پروندهٔ دیگر انتخاب کنید.</translation>
    </message>
    <message>
        <source>File %1 is not writable.
Please choose a different file name.</source>
        <translation>‫پروندهٔ ‪%1‬ قابل نوشتن نیست.‬
لطفاً یک پروندهٔ دیگر انتخاب کنید.</translation>
    </message>
    <message>
        <source>Bottom to Top, Right to Left</source>
        <translation>پایین به بالا، راست به چپ</translation>
    </message>
    <message>
        <source>Top to Bottom, Left to Right</source>
        <translation>بالا به پایین، چپ به راست</translation>
    </message>
    <message>
        <source>Top to Bottom, Right to Left</source>
        <translation>بالا به پایین، راست به چپ</translation>
    </message>
</context>
<context>
    <name>QPrintSettingsOutput</name>
    <message>
        <source>to</source>
        <translation>تا</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>فرم</translation>
    </message>
    <message>
        <source>None</source>
        <translation>غیرفعال</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>رنگی</translation>
    </message>
    <message>
        <source>Print all</source>
        <translation>چاپ همه</translation>
    </message>
    <message>
        <source>Current Page</source>
        <translation>صفحهٔ جاری</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>انتخاب</translation>
    </message>
    <message>
        <source>Long side</source>
        <translation>ضلع بلند</translation>
    </message>
    <message>
        <source>Copies</source>
        <translation>تعداد</translation>
    </message>
    <message>
        <source>Print range</source>
        <translation>محدودهٔ چاپ</translation>
    </message>
    <message>
        <source>Color Mode</source>
        <translation>حالت رنگ</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>تنظیمات</translation>
    </message>
    <message>
        <source>Output Settings</source>
        <translation>تنظیمات خروجی</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>معکوس</translation>
    </message>
    <message>
        <source>Grayscale</source>
        <translation>مقیاس خاکستری</translation>
    </message>
    <message>
        <source>Short side</source>
        <translation>ضلع کوتاه</translation>
    </message>
    <message>
        <source>Collate</source>
        <translation>تلفیق</translation>
    </message>
    <message>
        <source>Copies:</source>
        <translation>تعداد:</translation>
    </message>
    <message>
        <source>Pages from</source>
        <translation>محدودهٔ صفحات</translation>
    </message>
    <message>
        <source>Page Set:</source>
        <translation>مجموعهٔ صفحات:</translation>
    </message>
    <message>
        <source>Duplex Printing</source>
        <translation>چاپ دورو</translation>
    </message>
</context>
<context>
    <name>QPrintPreviewDialog</name>
    <message>
        <source>%1%</source>
        <translation>%1٪</translation>
    </message>
    <message>
        <source>Print Preview</source>
        <translation>پیش‌نمایش چاپ</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>چاپ</translation>
    </message>
    <message>
        <source>Fit page</source>
        <translation>تنظیم براساس اندازهٔ صفحه</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>بزرگ‌نمایی</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>افقی</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>کوچک‌نمایی</translation>
    </message>
    <message>
        <source>Fit width</source>
        <translation>تنظیم براساس عرض</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>عمودی</translation>
    </message>
    <message>
        <source>Page Setup</source>
        <translation>پیکربندی صفحه</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>پیکربندی صفحه</translation>
    </message>
    <message>
        <source>Show overview of all pages</source>
        <translation>نمایش اختصاری تمام صفحات</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>صفحهٔ اول</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>صفحهٔ آخر</translation>
    </message>
    <message>
        <source>Show single page</source>
        <translation>نمایش یک صفحهٔ تکی</translation>
    </message>
    <message>
        <source>Export to PDF</source>
        <translation>‫خروجی گرفتن به ‪PDF‬‬</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>صفحهٔ قبلی</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>صفحهٔ بعدی</translation>
    </message>
    <message>
        <source>Show facing pages</source>
        <translation>نمایش صفحه‌های اول</translation>
    </message>
</context>
<context>
    <name>QPrintWidget</name>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>فرم</translation>
    </message>
    <message>
        <source>Type:</source>
        <translation>نوع:</translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;نام:</translation>
    </message>
    <message>
        <source>Output &amp;file:</source>
        <translation>&amp;پروندهٔ خروجی:</translation>
    </message>
    <message>
        <source>P&amp;roperties</source>
        <translation>وی&amp;ژگی‌ها</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>پیش‌نمایش</translation>
    </message>
    <message>
        <source>Printer</source>
        <translation>چاپگر</translation>
    </message>
    <message>
        <source>Location:</source>
        <translation>موقعیت:</translation>
    </message>
</context>
<context>
    <name>QFileDialog</name>
    <message>
        <source>Back</source>
        <translation>عقب</translation>
    </message>
    <message>
        <source>File</source>
        <translation>پرونده</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>بازکردن</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>&amp;بازکردن</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;ذخیره</translation>
    </message>
    <message>
        <source>Alias</source>
        <translation>نام مستعار</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>درایو</translation>
    </message>
    <message>
        <source>Files</source>
        <translation>پرونده‌ها</translation>
    </message>
    <message>
        <source>Show </source>
        <translation>نمایش </translation>
    </message>
    <message>
        <source>&apos;%1&apos; is write protected.
Do you want to delete it anyway?</source>
        <translation>‫&apos;‪%1‬&apos; از حفاظت نوشتاری برخوردار است.‬
با این حال آیا مایل هستید حذف شود؟</translation>
    </message>
    <message>
        <source>Are you sure you want to delete &apos;%1&apos;?</source>
        <translation>آیا مطمئن هستید که می‌خواهید &apos;‪%1‬&apos; را حذف نمایید؟</translation>
    </message>
    <message>
        <source>List of places and bookmarks</source>
        <translation>لیست مکان‌ها و نشانه‌ها</translation>
    </message>
    <message>
        <source>File &amp;name:</source>
        <translation>&amp;نام پرونده:</translation>
    </message>
    <message>
        <source>Alt+Left</source>
        <translation>‫دگرساز+چپ‬</translation>
    </message>
    <message>
        <source>Alt+Up</source>
        <translation>‫دگرساز+بالا‬</translation>
    </message>
    <message>
        <source>File Folder</source>
        <translation>پوشهٔ پرونده‌ها</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>حذف</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>پوشهٔ جدید</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>پوشه</translation>
    </message>
    <message>
        <source>Parent Directory</source>
        <translation>پوشهٔ بالاتر</translation>
    </message>
    <message>
        <source>&amp;New Folder</source>
        <translation>&amp;پوشه جدید</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>حذف</translation>
    </message>
    <message>
        <source>My Computer</source>
        <translation>رایانهٔ من</translation>
    </message>
    <message>
        <source>Look in:</source>
        <translation>جستجو در:</translation>
    </message>
    <message>
        <source>Alt+Right</source>
        <translation>‫دگرساز+راست‬</translation>
    </message>
    <message>
        <source>Create a New Folder</source>
        <translation>ایجاد یک پوشه جدید</translation>
    </message>
    <message>
        <source>%1 File</source>
        <translation>‫پروندهٔ ‪%1‬‬</translation>
    </message>
    <message>
        <source>Files of type:</source>
        <translation>پرونده‌هایی از نوع:</translation>
    </message>
    <message>
        <source>Find Directory</source>
        <translation>یافتن پوشه</translation>
    </message>
    <message>
        <source>Show &amp;hidden files</source>
        <translation>نمایش پرونده‌های م&amp;خفی</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>ذخیره به عنوان</translation>
    </message>
    <message>
        <source>%1
Directory not found.
Please verify the correct directory name was given.</source>
        <translation>%1
پوشه یافت نشد
لطفاً درستی نام پرونده داده شده را بررسی کنید.</translation>
    </message>
    <message>
        <source>Sidebar</source>
        <translation>نوار کناری</translation>
    </message>
    <message>
        <source>List View</source>
        <translation>نمایش لیستی</translation>
    </message>
    <message>
        <source>&amp;Choose</source>
        <translation>&amp;انتخاب</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;حذف</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>تمام پرونده‌ها (*)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>تمام پرونده‌ها (*)</translation>
    </message>
    <message>
        <source>Directories</source>
        <translation>پوشه‌ها</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;تغییر نام</translation>
    </message>
    <message>
        <source>Could not delete directory.</source>
        <translation>نمی‌توان پوشه را حذف کرد.</translation>
    </message>
    <message>
        <source>Directory:</source>
        <translation>پوشه:</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>ناشناخته</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>%1 از قبل موجود است.
آیا مایل هستید جایگزین شود؟</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>جلوتر</translation>
    </message>
    <message>
        <source>Go forward</source>
        <translation>جلوگرد</translation>
    </message>
    <message>
        <source>Go to the parent directory</source>
        <translation>برو به پوشهٔ بالاتر</translation>
    </message>
    <message>
        <source>Recent Places</source>
        <translation>مکان‌های اخیر</translation>
    </message>
    <message>
        <source>Go back</source>
        <translation>عقبگرد</translation>
    </message>
    <message>
        <source>Change to detail view mode</source>
        <translation>تغییر به حالت نمایش با جزئیات</translation>
    </message>
    <message>
        <source>Create New Folder</source>
        <translation>ایجاد پوشهٔ جدید</translation>
    </message>
    <message>
        <source>Shortcut</source>
        <translation>میان‌بر</translation>
    </message>
    <message>
        <source>Detail View</source>
        <translation>نمایش با جزئیات</translation>
    </message>
    <message>
        <source>%1
File not found.
Please verify the correct file name was given.</source>
        <translation>%1
پرونده یافت نشد.
لطفاً درستی نام پرونده داده شده را بررسی کنید.</translation>
    </message>
    <message>
        <source>Change to list view mode</source>
        <translation>تغییر به حالت نمایش لیستی</translation>
    </message>
</context>
<context>
    <name>QPrintPropertiesWidget</name>
    <message>
        <source>Form</source>
        <translation>فرم</translation>
    </message>
    <message>
        <source>Page</source>
        <translation>صفحه</translation>
    </message>
</context>
<context>
    <name>QFileSystemModel</name>
    <message>
        <source>Kind</source>
        <translation>نوع</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>نام</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>حجم</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>نوع</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>‫‪%1‬ گیگابایت‬</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>‫‪%1‬ کیلوبایت‬</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>‫‪%1‬ مگابایت‬</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <translation>‫‪%1‬ ترابایت‬</translation>
    </message>
    <message>
        <source>&lt;b&gt;The name &quot;%1&quot; can not be used.&lt;/b&gt;&lt;p&gt;Try using another name, with fewer characters or no punctuations marks.</source>
        <translation>&lt;b&gt;نام &quot;%1&quot; نمی‌تواند مورد استفاده قرار گیرد.&lt;/b&gt;&lt;p&gt;نام دیگری با تعداد نویسه‌های کمتر یا نامی بدون علایم نگارشی را امتحان کنید.</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>‫‪%1‬ بایت‬</translation>
    </message>
    <message>
        <source>My Computer</source>
        <translation>رایانهٔ من</translation>
    </message>
    <message>
        <source>Computer</source>
        <translation>رایانه</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>نام نامعتبر پرونده</translation>
    </message>
    <message>
        <source>%1 byte(s)</source>
        <translation>‫‪%1‬ بایت‬</translation>
    </message>
    <message>
        <source>Date Modified</source>
        <translation>تاریخ تغییر</translation>
    </message>
</context>
<context>
    <name>QMessageBox</name>
    <message>
        <source>Show Details...</source>
        <translation>نمایش جزئیات...</translation>
    </message>
    <message>
        <source>Hide Details...</source>
        <translation>مخفی کردن جزئیات...</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Unknown options: %1.</source>
        <translation>گزینه‌های ناشناخته: «%1».</translation>
    </message>
    <message>
        <source>Unknown option &apos;%1&apos;.</source>
        <translation>گزینهٔ ناشناخته: «%1».</translation>
    </message>
    <message>
        <source>[options]</source>
        <translation>‫[گزینه‌ها]‬</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>گزینه‌ها:</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>طرز کار: %1</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>مقدار نامنتظره برای «%1».</translation>
    </message>
    <message>
        <source>Displays version information.</source>
        <translation>اطلاعات نسخه را نمایش می‌دهد.</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>آرگومان‌ها:</translation>
    </message>
    <message>
        <source>Displays help on commandline options.</source>
        <translation>راهنمای گزینه‌های خط فرمان را نمایش می‌دهد.</translation>
    </message>
    <message>
        <source>Displays help including Qt specific options.</source>
        <translation>راهنما را همراه با گزینه‌های ویژه Qt نمایش می‌دهد.</translation>
    </message>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>مقداری برای «%1» موجود نیست.</translation>
    </message>
</context>
</TS>
