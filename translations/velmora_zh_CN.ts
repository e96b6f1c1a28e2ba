<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>app</name>
    <message>
        <source>; velmora-headless --languages lists the names</source>
        <translation>；velmora-headless --languages 会列出所有名称</translation>
    </message>
    <message>
        <source>; did you mean %1?</source>
        <translation>；您是否想输入%1？</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 需要一个值</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>未知选项 %1</translation>
    </message>
    <message>
        <source>no file given</source>
        <translation>没有给出文件</translation>
    </message>
    <message>
        <source>unknown source language &quot;%1&quot;</source>
        <translation>未知的源语言“%1”</translation>
    </message>
    <message>
        <source>unknown target language &quot;%1&quot;</source>
        <translation>未知的目标语言“%1”</translation>
    </message>
    <message>
        <source>no graphical display is available (DISPLAY is not set); start it from a desktop session</source>
        <translation>没有可用的图形显示（未设置 DISPLAY）：请在桌面会话中启动</translation>
    </message>
    <message>
        <source>cannot start: %1</source>
        <translation>无法启动：%1</translation>
    </message>
    <message>
        <source>choosing a file failed: %1</source>
        <translation>选择文件失败：%1</translation>
    </message>
    <message>
        <source>translation failed: %1</source>
        <translation>翻译失败：%1</translation>
    </message>
    <message>
        <source>cannot read the login name of the current user</source>
        <translation>无法读取当前用户的登录名</translation>
    </message>
    <message>
        <source>requests to the translation service pause: two texts in a row failed (%1); it is tried again in %2 s</source>
        <translation>翻译服务的请求暂停：连续两段文字翻译失败（%1）；%2 秒后再试</translation>
    </message>
    <message>
        <source>the translation service has not answered for %1 s (%2): the remaining texts keep their original without a request</source>
        <translation>翻译服务已有 %1 秒没有回应（%2）：其余文字不再请求翻译，保留原文</translation>
    </message>
    <message>
        <source>the translation service answers again: requests resume</source>
        <translation>翻译服务已恢复回应：继续请求翻译</translation>
    </message>
    <message>
        <source>no usable font was found: the text of each frame is not fitted to its shape (install a font, or check FONTCONFIG_FILE)</source>
        <translation>找不到可用的字体：各文本框的文字不按形状适配大小（请安装字体，或检查 FONTCONFIG_FILE）</translation>
    </message>
    <message>
        <source>Qt cannot start (%1); reinstall the program</source>
        <translation>Qt 无法启动（%1）：请重新安装本程序</translation>
    </message>
    <message>
        <source>usage: velmora-headless [OPTION]... FILE...
Makes a bilingual copy of each presentation given (.pptx, .ppt).
  --source NAME      the language of the text (default %1: detected)
  --target NAME      the language of the translations (default %2)
  --service URL      the service, http://HOST:PORT or https://HOST
  --output-dir DIR   puts the copies in DIR, not beside each input
  --languages        lists every NAME with its code
  -h, --help         shows this help
  -V, --version      shows the version
NAME is a name that --languages lists (&quot;法语&quot;, &quot;繁体中文&quot;), its English
name (&quot;french&quot;) or its code (&quot;fr&quot;, &quot;zh-tw&quot;).
Exit status: 0 every copy saved whole, 1 a job failed, 2 a usage error,
3 copies saved with texts left untranslated.
Example: velmora-headless --target french talk.pptx
</source>
        <translation>用法：velmora-headless [选项]... 文件...
为给出的每个演示文稿制作双语副本（.pptx、.ppt）。
  --source 名称        原文的语言（默认 %1：由服务检测）
  --target 名称        译文的语言（默认 %2）
  --service 网址       翻译服务，http://主机:端口 或 https://主机
  --output-dir 文件夹  把副本放进该文件夹，而不是各输入文件旁边
  --languages          列出每个名称及其代码
  -h, --help           显示本帮助
  -V, --version        显示版本
名称是 --languages 列出的名称（“法语”、“繁体中文”）、其英文名称
（“french”）或其代码（“fr”、“zh-tw”）。
退出状态：0 所有副本已保存且完整，1 有任务失败，2 用法错误，
3 副本已保存但有文字未翻译。
示例：velmora-headless --target french talk.pptx
</translation>
    </message>
    <message>
        <source>Try &quot;velmora-headless --help&quot; for more information.</source>
        <translation>运行 “velmora-headless --help” 了解更多信息。</translation>
    </message>
    <message>
        <source>&quot;%1&quot;</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1、%2</translation>
    </message>
    <message>
        <source>unknown option %1; did you mean %2?</source>
        <translation>未知选项 %1；您是否想输入 %2？</translation>
    </message>
    <message>
        <source>&quot;-&quot;: a presentation is read from a file: give its path (standard input is not read)</source>
        <translation>“-”：演示文稿从文件读取：请给出文件路径（不读取标准输入）</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 不接受值</translation>
    </message>
    <message>
        <source>%1 is used alone: %2 is one word too many</source>
        <translation>%1 只能单独使用：%2 是多余的</translation>
    </message>
    <message>
        <source>--output-dir &quot;%1&quot; is not a folder</source>
        <translation>--output-dir “%1” 不是文件夹</translation>
    </message>
    <message>
        <source>the translation service has not answered for %1 s; still waiting</source>
        <translation>翻译服务已 %1 秒没有回应，仍在等待</translation>
    </message>
    <message>
        <source>the translation service asks to wait: the next request goes in %1 s</source>
        <translation>翻译服务要求等待：下一个请求在 %1 秒后发出</translation>
    </message>
    <message>
        <source>copy written: %1</source>
        <translation>副本已写入：%1</translation>
    </message>
    <message>
        <source>some lines could not be written to standard output (it was closed or is full); every job ran to its end</source>
        <translation>部分输出无法写入标准输出（已关闭或已满）；所有任务均已执行完毕</translation>
    </message>
    <message>
        <source>cannot load the text engine (%1), which fits the text to its shapes: reinstall Velmora, or keep %2 beside the program</source>
        <translation>无法加载按形状缩放文字的文字排版引擎（%1）：请重新安装 Velmora，或把 %2 放在程序旁边</translation>
    </message>
    <message>
        <source>usage: velmora [-h | --help | -V | --version]
Opens the window that makes a bilingual copy of a presentation;
the console shows its progress. For scripts: velmora-headless --help
</source>
        <translation>用法：velmora [-h | --help | -V | --version]
打开为演示文稿制作双语副本的窗口；
控制台显示进度。用于脚本：velmora-headless --help
</translation>
    </message>
</context>
<context>
    <name>common</name>
    <message>
        <source>system error %1</source>
        <translation>系统错误 %1</translation>
    </message>
    <message>
        <source>%1 (another program has the file open: close it in the program that has it open and try again)</source>
        <translation>%1（另一个程序打开了此文件：请在打开它的程序中关闭它，然后重试）</translation>
    </message>
</context>
<context>
    <name>job</name>
    <message>
        <source>note: in the copy a table runs past the bottom of slide(s) %1: PowerPoint grows its rows to the longer text and keeps the text&apos;s size</source>
        <translation>注意:副本中第 %1 张幻灯片上的表格超出了幻灯片底边:PowerPoint 会按更长的文字增高表格行,不缩小文字</translation>
    </message>
    <message>
        <source>warning: %1 text(s) could not be translated and keep their original text (%2)</source>
        <translation>警告:%1 处文本翻译失败,已保留原文 (%2)</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>cannot delete the intermediate copy &quot;%1&quot;: %2</source>
        <translation>无法删除中间副本“%1”：%2</translation>
    </message>
    <message>
        <source>it does not exist</source>
        <translation>它不存在</translation>
    </message>
    <message>
        <source>cannot name the copy of &quot;%1&quot;: the copy is named after the file less its last five characters (the extension), so the file name needs at least five; rename the file</source>
        <translation>无法为“%1”的副本命名：副本以文件名去掉最后五个字符（扩展名）命名，因此文件名至少需要五个字符；请重命名该文件</translation>
    </message>
    <message>
        <source>unknown language name &quot;%1&quot;: it is not in the language table</source>
        <translation>未知的语言名称“%1”：语言表中没有它</translation>
    </message>
</context>
<context>
    <name>powerpoint</name>
    <message>
        <source>PowerPoint is not installed (no automation server is registered)</source>
        <translation>未安装 PowerPoint（没有注册自动化服务器）</translation>
    </message>
    <message>
        <source>the automation server is registered but cannot be found</source>
        <translation>自动化服务器已注册，但找不到它</translation>
    </message>
    <message>
        <source>%1 failed (%2)</source>
        <translation>%1 失败（%2）</translation>
    </message>
    <message>
        <source>%1 failed (%2): %3</source>
        <translation>%1 失败（%2）：%3</translation>
    </message>
    <message>
        <source>default member</source>
        <translation>默认成员</translation>
    </message>
    <message>
        <source>%1 did not give an object</source>
        <translation>%1 没有返回对象</translation>
    </message>
    <message>
        <source>text form of the application</source>
        <translation>应用程序的文本形式</translation>
    </message>
    <message>
        <source>convert &quot;%1&quot;: this system converts through PowerPoint</source>
        <translation>转换“%1”：本系统通过 PowerPoint 转换</translation>
    </message>
    <message>
        <source>convert: cannot find a free name for the converted copy beside &quot;%1&quot;</source>
        <translation>转换：在“%1”旁边找不到可用于转换副本的名称</translation>
    </message>
    <message>
        <source>convert: cannot start LibreOffice: %1</source>
        <translation>转换：无法启动 LibreOffice：%1</translation>
    </message>
    <message>
        <source>convert: cannot create a temporary folder: %1</source>
        <translation>转换：无法创建临时文件夹：%1</translation>
    </message>
    <message>
        <source>obtain %1: PowerPoint automation exists on Windows only</source>
        <translation>获取 %1：PowerPoint 自动化只在 Windows 上可用</translation>
    </message>
    <message>
        <source>convert &quot;%1&quot;: legacy presentations need Microsoft PowerPoint on Windows or LibreOffice (soffice) installed</source>
        <translation>转换“%1”：旧版演示文稿需要 Windows 上的 Microsoft PowerPoint，或已安装的 LibreOffice（soffice）</translation>
    </message>
    <message>
        <source>convert &quot;%1&quot;: the file does not exist</source>
        <translation>转换“%1”：文件不存在</translation>
    </message>
    <message>
        <source>convert &quot;%1&quot;: cannot read the file: %2</source>
        <translation>转换“%1”：无法读取文件：%2</translation>
    </message>
    <message>
        <source>convert &quot;%1&quot;: the program was asked to end</source>
        <translation>转换“%1”：程序被要求结束</translation>
    </message>
    <message>
        <source>convert &quot;%1&quot;: LibreOffice did not finish within %2 s</source>
        <translation>转换“%1”：LibreOffice 未在 %2 秒内完成</translation>
    </message>
    <message>
        <source>convert &quot;%1&quot;: LibreOffice could not convert it (damaged, password-protected or not a presentation): %2</source>
        <translation>转换“%1”：LibreOffice 无法转换它（已损坏、受密码保护或不是演示文稿）：%2</translation>
    </message>
    <message>
        <source>no output</source>
        <translation>没有输出</translation>
    </message>
    <message>
        <source>the program was asked to end</source>
        <translation>程序被要求结束</translation>
    </message>
    <message>
        <source>convert &quot;%1&quot;: cannot write the converted copy beside it: %2</source>
        <translation>转换“%1”：无法在其旁边写入转换副本：%2</translation>
    </message>
    <message>
        <source>COM initialisation</source>
        <translation>COM 初始化</translation>
    </message>
    <message>
        <source>obtaining %1</source>
        <translation>获取 %1</translation>
    </message>
</context>
<context>
    <name>pptx</name>
    <message>
        <source>save: out of memory for compressing a part of the package</source>
        <translation>保存：压缩文件包的部件时内存不足</translation>
    </message>
    <message>
        <source>save: cannot compress a part of the package</source>
        <translation>保存：无法压缩文件包的部件</translation>
    </message>
    <message>
        <source>out of memory for the deflate codec</source>
        <translation>deflate 编解码器内存不足</translation>
    </message>
    <message>
        <source>save: %1</source>
        <translation>保存：%1</translation>
    </message>
    <message>
        <source>cannot open %1: the file does not exist</source>
        <translation>无法打开 %1：文件不存在</translation>
    </message>
    <message>
        <source>cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <source>cannot read %1: its size cannot be determined</source>
        <translation>无法读取 %1：无法确定其大小</translation>
    </message>
    <message>
        <source>cannot open %1: the file is larger than 4 GiB</source>
        <translation>无法打开 %1：文件大于 4 GiB</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <source>%1 is empty (0 bytes): it is not a presentation</source>
        <translation>%1 是空文件（0 字节）：不是演示文稿</translation>
    </message>
    <message>
        <source>%1 is a password-protected presentation: open it in PowerPoint, remove the password and save it again as .pptx</source>
        <translation>%1 是受密码保护的演示文稿：请在 PowerPoint 中打开它，删除密码后重新另存为 .pptx</translation>
    </message>
    <message>
        <source>%1 is a legacy PowerPoint 97-2003 presentation (.ppt) under another name: give it the .ppt extension, or save it as .pptx in PowerPoint</source>
        <translation>%1 是改了名的旧版 PowerPoint 97-2003 演示文稿（.ppt）：请将扩展名改为 .ppt，或在 PowerPoint 中另存为 .pptx</translation>
    </message>
    <message>
        <source>%1 is an OLE compound file (a legacy Office document or a password-protected one), not a .pptx presentation</source>
        <translation>%1 是 OLE 复合文件（旧版 Office 文档或受密码保护的文档），不是 .pptx 演示文稿</translation>
    </message>
    <message>
        <source>%1 is not a .pptx presentation: it is not a zip package</source>
        <translation>%1 不是 .pptx 演示文稿：它不是 zip 包</translation>
    </message>
    <message>
        <source>%1 holds %2 entries, more than any presentation needs: refused as a possible zip bomb</source>
        <translation>%1 含有 %2 个条目，超出任何演示文稿所需：疑为 zip 炸弹，已拒绝</translation>
    </message>
    <message>
        <source>%1 is damaged: it holds two entries named %2</source>
        <translation>%1 已损坏：其中有两个名为 %2 的条目</translation>
    </message>
    <message>
        <source>%1 is damaged: the entry %2 claims more compressed bytes than the file holds</source>
        <translation>%1 已损坏：条目 %2 声明的压缩字节数超过文件本身</translation>
    </message>
    <message>
        <source>%1 is damaged: the entry %2 declares an uncompressed size its compressed bytes cannot hold</source>
        <translation>%1 已损坏：条目 %2 声明的解压大小是其压缩数据不可能达到的</translation>
    </message>
    <message>
        <source>%1 declares more than 4 GiB of uncompressed content: refused as a possible zip bomb</source>
        <translation>%1 声明的解压内容超过 4 GiB：疑为 zip 炸弹，已拒绝</translation>
    </message>
    <message>
        <source>%1 is in the Strict Open XML format, which this program cannot read: open it in PowerPoint and save it as a standard PowerPoint Presentation (.pptx)</source>
        <translation>%1 是 Strict Open XML 格式，本程序无法读取：请在 PowerPoint 中打开并另存为标准的 PowerPoint 演示文稿（.pptx）</translation>
    </message>
    <message>
        <source>%1 is a Word document, not a PowerPoint presentation</source>
        <translation>%1 是 Word 文档，不是 PowerPoint 演示文稿</translation>
    </message>
    <message>
        <source>%1 is an Excel workbook, not a PowerPoint presentation</source>
        <translation>%1 是 Excel 工作簿，不是 PowerPoint 演示文稿</translation>
    </message>
    <message>
        <source>%1 is an Office theme, not a PowerPoint presentation</source>
        <translation>%1 是 Office 主题，不是 PowerPoint 演示文稿</translation>
    </message>
    <message>
        <source>%1 is an Office package without a presentation (its main part is &lt;%2&gt;)</source>
        <translation>%1 是不含演示文稿的 Office 包（其主部件为 &lt;%2&gt;）</translation>
    </message>
    <message>
        <source>cannot open %1: it is a folder, not a presentation</source>
        <translation>无法打开 %1：这是文件夹，不是演示文稿</translation>
    </message>
    <message>
        <source>cannot open %1: it is a named pipe (FIFO), not a presentation file</source>
        <translation>无法打开 %1：这是命名管道（FIFO），不是演示文稿文件</translation>
    </message>
    <message>
        <source>cannot open %1: it is a device file, not a presentation file</source>
        <translation>无法打开 %1：这是设备文件，不是演示文稿文件</translation>
    </message>
    <message>
        <source>cannot open %1: it is a socket, not a presentation file</source>
        <translation>无法打开 %1：这是套接字，不是演示文稿文件</translation>
    </message>
    <message>
        <source>cannot open %1: it is not a regular file</source>
        <translation>无法打开 %1：这不是普通文件</translation>
    </message>
    <message>
        <source>%1 is not an Office package: it has no package relationships</source>
        <translation>%1 不是 Office 包：它没有包关系</translation>
    </message>
    <message>
        <source>%1 is not a presentation: the package has no main document part</source>
        <translation>%1 不是演示文稿：包中没有主文档部件</translation>
    </message>
    <message>
        <source>%1 is damaged: the slide list names a slide (%2) that the package does not hold</source>
        <translation>%1 已损坏：幻灯片列表中的幻灯片（%2）不在包中</translation>
    </message>
    <message>
        <source>%1 is damaged: the part /%2 is not a slide</source>
        <translation>%1 已损坏：部件 /%2 不是幻灯片</translation>
    </message>
    <message>
        <source>there is not enough memory to hold it</source>
        <translation>内存不足以容纳它</translation>
    </message>
    <message>
        <source>%1 is damaged: the part /%2 is missing</source>
        <translation>%1 已损坏：缺少部件 /%2</translation>
    </message>
    <message>
        <source>%1 is damaged: %2</source>
        <translation>%1 已损坏：%2</translation>
    </message>
    <message>
        <source>the part /%1 is larger than %2 uncompressed (refused as a possible zip bomb)</source>
        <translation>部件 /%1 解压后大于 %2（疑为 zip 炸弹，已拒绝）</translation>
    </message>
    <message>
        <source>its XML needs more than %1 of memory (reached at /%2)</source>
        <translation>其 XML 需要超过 %1 的内存（在 /%2 处达到）</translation>
    </message>
    <message>
        <source>%1: cannot read the part /%2: %3</source>
        <translation>%1：无法读取部件 /%2：%3</translation>
    </message>
    <message>
        <source>%1 is damaged: cannot read the part /%2: %3</source>
        <translation>%1 已损坏：无法读取部件 /%2：%3</translation>
    </message>
    <message>
        <source>%1 is damaged: the part /%2 is not well-formed XML (%3 at byte %4)</source>
        <translation>%1 已损坏：部件 /%2 不是格式正确的 XML（第 %4 字节处：%3）</translation>
    </message>
    <message>
        <source>%1 is too large to translate: %2</source>
        <translation>%1 太大，无法翻译：%2</translation>
    </message>
    <message>
        <source>save: cannot replace the part /%1: %2</source>
        <translation>保存：无法替换部件 /%1：%2</translation>
    </message>
    <message>
        <source>save: cannot write %1: %2</source>
        <translation>保存：无法写入 %1：%2</translation>
    </message>
    <message>
        <source>the folder has %1 free, and the copy needs at least %2</source>
        <translation>文件夹只剩 %1 可用空间，而副本至少需要 %2</translation>
    </message>
    <message>
        <source>a folder of that name is in the way</source>
        <translation>同名的文件夹挡住了它</translation>
    </message>
    <message>
        <source>something that is not a file stands there</source>
        <translation>那里有一个不是文件的东西</translation>
    </message>
    <message>
        <source>the file name is longer than the file system allows</source>
        <translation>文件名超出了文件系统允许的长度</translation>
    </message>
    <message>
        <source>cannot change the run&apos;s text: the memory for its XML ran out</source>
        <translation>无法修改该文本的内容：其 XML 所用内存已耗尽</translation>
    </message>
    <message>
        <source>cannot set the frame&apos;s autofit: the memory for its XML ran out</source>
        <translation>无法设置文本框的自动调整：其 XML 所用内存已耗尽</translation>
    </message>
    <message>
        <source>%1: cannot read the archive: %2</source>
        <translation>%1：无法读取压缩包：%2</translation>
    </message>
    <message>
        <source>%1 is not a .pptx presentation or is damaged (%2)</source>
        <translation>%1 不是 .pptx 演示文稿或已损坏（%2）</translation>
    </message>
    <message>
        <source>%1 is damaged: it has no [Content_Types].xml</source>
        <translation>%1 已损坏：缺少 [Content_Types].xml</translation>
    </message>
    <message>
        <source>%1 is damaged: its [Content_Types].xml has an Override without a part name</source>
        <translation>%1 已损坏：其 [Content_Types].xml 中有一个没有部件名称的 Override</translation>
    </message>
    <message>
        <source>%1; the text of the slides that use it is not fitted to its shapes</source>
        <translation>%1；使用它的幻灯片中的文字不按形状适配大小</translation>
    </message>
    <message>
        <source>it is not a zip archive</source>
        <translation>它不是 zip 压缩包</translation>
    </message>
    <message>
        <source>its zip directory is inconsistent</source>
        <translation>其 zip 目录前后不一致</translation>
    </message>
    <message>
        <source>the file is truncated</source>
        <translation>文件不完整（被截断）</translation>
    </message>
    <message>
        <source>a checksum does not match: the data is damaged</source>
        <translation>校验和不符：数据已损坏</translation>
    </message>
    <message>
        <source>its compressed data is damaged</source>
        <translation>其压缩数据已损坏</translation>
    </message>
    <message>
        <source>it is encrypted</source>
        <translation>它已加密</translation>
    </message>
    <message>
        <source>it uses a compression method this program cannot read</source>
        <translation>它使用了本程序无法读取的压缩方式</translation>
    </message>
    <message>
        <source>it is a zip archive split over several files</source>
        <translation>它是分卷 zip 压缩包</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>a read error</source>
        <translation>读取出错</translation>
    </message>
    <message>
        <source>a write error</source>
        <translation>写入出错</translation>
    </message>
    <message>
        <source>zip error (%1)</source>
        <translation>zip 错误（%1）</translation>
    </message>
    <message>
        <source>%1 is not a presentation: it is neither a .pptx package nor a PowerPoint 97-2003 file (.ppt, .pps)</source>
        <translation>%1 不是演示文稿：它既不是 .pptx 包，也不是 PowerPoint 97-2003 文件（.ppt、.pps）</translation>
    </message>
</context>
<context>
    <name>service</name>
    <message>
        <source>&quot;%1&quot; is not a web address: give the service as http://HOST:PORT or https://HOST</source>
        <translation>“%1”不是网址：请以 http://主机:端口 或 https://主机 的形式给出翻译服务</translation>
    </message>
    <message>
        <source>translation client: libcurl could not start</source>
        <translation>翻译客户端：libcurl 无法启动</translation>
    </message>
    <message>
        <source>translation client: libcurl could not create a connection handle</source>
        <translation>翻译客户端：libcurl 无法创建连接句柄</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a web address</source>
        <translation>“%1”不是网址</translation>
    </message>
    <message>
        <source>the service answered with something that is not JSON (%1...)</source>
        <translation>翻译服务的回答不是 JSON（%1...）</translation>
    </message>
    <message>
        <source>the service&apos;s answer is not a translation (unexpected JSON shape)</source>
        <translation>翻译服务的回答不是译文（JSON 结构不符）</translation>
    </message>
    <message>
        <source>the service&apos;s answer holds no translation and echoes no text: not taken for this one</source>
        <translation>翻译服务的回答没有译文，也没有复述原文：不用于此段文字</translation>
    </message>
    <message>
        <source>the service&apos;s answer holds no translated text (unexpected JSON shape)</source>
        <translation>翻译服务的回答不含译文（JSON 结构不符）</translation>
    </message>
    <message>
        <source>the service&apos;s answer echoes no text: not taken for this one</source>
        <translation>翻译服务的回答没有复述原文：不用于此段文字</translation>
    </message>
    <message>
        <source>the service&apos;s answer is for another text (&quot;%1&quot;): not taken</source>
        <translation>翻译服务的回答属于另一段文字（“%1”）：未采用</translation>
    </message>
    <message>
        <source>the translation service&apos;s answer was larger than %1 bytes, far beyond any translation of the text: refused</source>
        <translation>翻译服务的回答超过 %1 字节，远超此段文字的任何译文：已拒绝</translation>
    </message>
    <message>
        <source>the proxy asks for a user name and password (HTTP 407 Proxy Authentication Required); give them in the proxy&apos;s address, as http://user:password@proxy:port</source>
        <translation>代理服务器要求用户名和密码（HTTP 407 Proxy Authentication Required）：请写在代理地址中，如 http://用户名:密码@代理:端口</translation>
    </message>
    <message>
        <source>could not reach the translation service: %1</source>
        <translation>无法连接翻译服务：%1</translation>
    </message>
    <message>
        <source>could not read the translation service&apos;s answer: %1</source>
        <translation>无法读取翻译服务的回答：%1</translation>
    </message>
    <message>
        <source>the translation service blocked this network (redirect to its /sorry/ page)</source>
        <translation>翻译服务封锁了此网络（重定向到其 /sorry/ 页面）</translation>
    </message>
    <message>
        <source>the translation service answered with an unexpected redirect (HTTP %1)</source>
        <translation>翻译服务回答了意外的重定向（HTTP %1）</translation>
    </message>
    <message>
        <source>the translation service blocked this network for unusual traffic (HTTP 429); try again later</source>
        <translation>翻译服务因异常流量封锁了此网络（HTTP 429）：请稍后再试</translation>
    </message>
    <message>
        <source>the translation service is overloaded (HTTP %1)</source>
        <translation>翻译服务负载过高（HTTP %1）</translation>
    </message>
    <message>
        <source>the translation service refused the request (HTTP %1): unknown language code or text too long</source>
        <translation>翻译服务拒绝了请求（HTTP %1）：语言代码未知或文字过长</translation>
    </message>
    <message>
        <source>the translation service answered HTTP %1</source>
        <translation>翻译服务回答了 HTTP %1</translation>
    </message>
    <message>
        <source>%1 after %2 attempts</source>
        <translation>%1，已尝试 %2 次</translation>
    </message>
    <message>
        <source>the proxy refused the connection to the service (HTTP %1)</source>
        <translation>代理拒绝连接翻译服务（HTTP %1）</translation>
    </message>
    <message>
        <source>the answer is damaged</source>
        <translation>回应已损坏</translation>
    </message>
    <message>
        <source>the service&apos;s host name was not found (no network, or a wrong address)</source>
        <translation>找不到服务的主机名（没有网络，或地址有误）</translation>
    </message>
    <message>
        <source>the proxy&apos;s host name was not found</source>
        <translation>找不到代理的主机名</translation>
    </message>
    <message>
        <source>the connection was refused or the host is out of reach</source>
        <translation>连接被拒绝，或主机无法访问</translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation>未能及时回应</translation>
    </message>
    <message>
        <source>no connection in time</source>
        <translation>未能及时建立连接</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) failed</source>
        <translation>安全连接（TLS 握手）失败</translation>
    </message>
    <message>
        <source>the service&apos;s certificate is not trusted</source>
        <translation>服务的证书不受信任</translation>
    </message>
    <message>
        <source>the proxy refused the connection or cannot reach the service</source>
        <translation>代理拒绝连接，或无法访问翻译服务</translation>
    </message>
    <message>
        <source>the connection was reset</source>
        <translation>连接被重置</translation>
    </message>
    <message>
        <source>the connection was closed without an answer</source>
        <translation>连接在回应之前被关闭</translation>
    </message>
    <message>
        <source>the answer was cut off</source>
        <translation>回应被截断</translation>
    </message>
    <message>
        <source>the answer is not HTTP</source>
        <translation>回应不是 HTTP</translation>
    </message>
    <message>
        <source>the answer&apos;s compression is damaged</source>
        <translation>回应的压缩数据已损坏</translation>
    </message>
    <message>
        <source>too many redirects</source>
        <translation>重定向次数过多</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>内存不足</translation>
    </message>
    <message>
        <source>network error (%1)</source>
        <translation>网络错误（%1）</translation>
    </message>
    <message>
        <source>not sent: the translation service has not answered for %1 s (%2)</source>
        <translation>未发送：翻译服务已有 %1 秒没有回应（%2）</translation>
    </message>
    <message>
        <source>the service&apos;s answer holds an empty translation: not taken</source>
        <translation>服务的回应中译文为空：不予采用</translation>
    </message>
    <message>
        <source>the secure connection (TLS handshake) got no answer in time: check that the service speaks https, or give it as http://</source>
        <translation>安全连接（TLS 握手）未及时得到回应：请确认该服务支持 https，或改用 http:// 地址</translation>
    </message>
    <message>
        <source>%1, through the proxy %2</source>
        <translation>%1（经由代理 %2）</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds a blank or a control character: give the service as http://HOST:PORT or https://HOST</source>
        <translation>“%1” 含有空白或控制字符：请以 http://主机:端口 或 https://主机 的形式给出服务地址</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has a query or a fragment: give the service&apos;s base address alone, as http://HOST:PORT or https://HOST</source>
        <translation>“%1” 含有查询或片段：请只给出服务的基础地址，如 http://主机:端口 或 https://主机</translation>
    </message>
    <message>
        <source>&quot;%1&quot; names no host: give the service as http://HOST:PORT or https://HOST</source>
        <translation>“%1” 没有主机名：请以 http://主机:端口 或 https://主机 的形式给出服务地址</translation>
    </message>
    <message>
        <source>&quot;%1&quot; has no valid port: a port is a number from 1 to 65535</source>
        <translation>“%1” 的端口无效：端口是 1 到 65535 之间的数字</translation>
    </message>
</context>
</TS>
