<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>CommonText</name>
    <message>
        <source>Load image from file</source>
        <translation>从文件加载图像</translation>
    </message>
    <message>
        <source>LoadImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;加载图像&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;从磁盘打开图像文件。</translation>
    </message>
    <message>
        <source>Save result image into file</source>
        <translation>将结果图像保存到文件</translation>
    </message>
    <message>
        <source>SaveImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;保存图像&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;将处理后的图像保存到文件。</translation>
    </message>
    <message>
        <source>Print result image on printer</source>
        <translation>打印结果图像</translation>
    </message>
    <message>
        <source>Print_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;打印&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;打印处理后的图像。</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Help_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;帮助&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;打开用户指南：随程序安装的帮助；如果没有，则打开在线教程。</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>关于本程序</translation>
    </message>
    <message>
        <source>Info_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;关于&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;显示程序的名称、版本和开发商。</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>将结果应用到图像</translation>
    </message>
    <message>
        <source>Apply_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;应用&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;将结果写入宿主程序中的图像并关闭窗口。</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>偏好设置</translation>
    </message>
    <message>
        <source>BTN_OPTION_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;偏好设置&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;设置界面语言、样式和缩放比例、预览大小、初始缩放以及提示的显示位置。</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>运行</translation>
    </message>
    <message>
        <source>Run_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;运行&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;使用当前设置处理整幅图像。预览只显示预览框内的区域。</translation>
    </message>
    <message>
        <source>Cancel the result</source>
        <translation>放弃结果</translation>
    </message>
    <message>
        <source>Cancel_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;取消&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;放弃结果并关闭窗口，不更改图像。</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;撤销&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;撤销最后一笔画笔操作。</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>重做</translation>
    </message>
    <message>
        <source>BTN_REDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;重做&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;重做最后撤销的画笔操作。</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <translation>批量处理</translation>
    </message>
    <message>
        <source>BTN_BATCH_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;批量处理&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;使用相同设置处理一系列图像文件。</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message>
        <source>BTN_SHARE_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;分享&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;分享结果图像。</translation>
    </message>
</context>
<context>
    <name>ErrorNN</name>
    <message>
        <source>ERROR</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Probably, one of the third - party programs interferes with the operation of the neural network.</source>
        <translation>可能有第三方程序干扰了神经网络的运行。</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>运行(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>帮助(&amp;H)...</translation>
    </message>
    <message>
        <source>VORLA web-site</source>
        <translation>VORLA 网站</translation>
    </message>
    <message>
        <source>About VORLA</source>
        <translation>关于 VORLA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>偏好设置...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>%1 主页...</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Import profile</source>
        <translation>导入配置文件</translation>
    </message>
    <message>
        <source>Incompatible profile color space</source>
        <translation>配置文件的色彩空间不兼容</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>&amp;Don't apply</source>
        <translation>不应用(&amp;D)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>应用(&amp;A)</translation>
    </message>
    <message>
        <source>Do you want to apply the changes?</source>
        <translation>是否应用更改?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes to %1?</source>
        <translation>是否将更改应用到 %1?</translation>
    </message>
    <message>
        <source>&amp;Don't save</source>
        <translation>不保存(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Do you want to save the changes?</source>
        <translation>是否保存更改?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>是否保存对 %1 的更改?</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>ModernDarkShadow</source>
        <translation>深色</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>浅色</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>灰色</translation>
    </message>
</context>
<context>
    <name>Vorla::GPU::GPUWidget</name>
    <message>
        <source>
Please send us the log file &quot;VORLA.log&quot; to %1
</source>
        <translation>
请将日志文件 &quot;VORLA.log&quot; 发送至 %1
</translation>
    </message>
    <message>
        <source>Videocard &lt;%1&gt; not supported required caps:
</source>
        <translation>显卡 &lt;%1&gt; 不支持所需的功能:
</translation>
    </message>
    <message>
        <source> Too small texture size: %1x%1
</source>
        <translation> 纹理尺寸过小: %1x%1
</translation>
    </message>
    <message>
        <source> Not enough blend stages: %1
</source>
        <translation> 纹理单元不足: %1
</translation>
    </message>
    <message>
        <source> Not supported texture format: %1
</source>
        <translation> 不支持的纹理格式: %1
</translation>
    </message>
    <message>
        <source>No graphic 3d accelerator has been found.
</source>
        <translation>未找到 3D 图形加速器。
</translation>
    </message>
</context>
<context>
    <name>WarningDlgClass</name>
    <message>
        <source>WarningDlg</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Question, Warning or Message</source>
        <translation>问题、警告或消息</translation>
    </message>
</context>
<context>
    <name>ImageWindow</name>
    <message>
        <source>After</source>
        <translation>处理后</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>处理前</translation>
    </message>
</context>
<context>
    <name>ColorDialog</name>
    <message>
        <source>Select Color</source>
        <translation>选择颜色</translation>
    </message>
</context>
<context>
    <name>EvalProgressBar</name>
    <message>
        <source>Cancel</source>
        <comment>progress bar button</comment>
        <translation>取消</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>progress bar button</comment>
        <translation>停止</translation>
    </message>
</context>
<context>
    <name>SplitPanel</name>
    <message>
        <source>To set a tab mode or anything split mode</source>
        <translation>选择标签页或分屏模式</translation>
    </message>
    <message>
        <source>To swap views in split mode</source>
        <translation>交换分屏的两个视图</translation>
    </message>
    <message>
        <source>To set a color of view background</source>
        <translation>选择视图背景颜色</translation>
    </message>
</context>
<context>
    <name>Vorla::DataView::Navigator</name>
    <message>
        <source>Fit image</source>
        <translation>适合窗口</translation>
    </message>
    <message>
        <source>Increase Scale</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>NAVIGATOR_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;导航器&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;显示整幅图像，方框标出当前可见部分。单击可将视图居中到该处，拖动方框可移动视图。</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>导航器</translation>
    </message>
    <message>
        <source>Reduce Scale</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>缩放</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>首选项</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Interface Scale</source>
        <translation>界面缩放</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>界面主题</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>图像初始缩放</translation>
    </message>
    <message>
        <source>Fit to view</source>
        <translation>适合视图</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>最近的文件</translation>
    </message>
    <message>
        <source>Preview window size (pixels)</source>
        <translation>预览窗口大小 (像素)</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>锁定控制面板</translation>
    </message>
    <message>
        <source>Old Algorithm</source>
        <translation>旧算法</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>设置面板下方</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>图像窗口下方</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>隐藏</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>默认</translation>
    </message>
</context>
<context>
    <name>Brushes</name>
    <message>
        <source>Brush size, px</source>
        <translation>画笔大小，像素</translation>
    </message>
    <message>
        <source>BRUSH_SIZE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;画笔大小&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;以图像像素为单位的画笔直径。</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>Common</comment>
        <translation>硬度，%</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;硬度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;画笔从中心起保持完全效果、然后向边缘减弱的范围。数值越低，边缘越柔和。</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>Common</comment>
        <translation>强度，%</translation>
    </message>
    <message>
        <source>All_HINT_Strength</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;画笔在所绘之处作用的强弱。</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>HistoryBrush</comment>
        <translation>硬度，%</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>HistoryBrush</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;硬度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;历史画笔从中心起完全恢复、然后向边缘减弱的范围。数值越低，边缘越柔和。</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;每一笔恢复先前状态的程度。</translation>
    </message>
    <message>
        <source>Restore Original</source>
        <translation>恢复原图</translation>
    </message>
    <message>
        <source>RESTORE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;恢复原图&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;开启：画笔绘回未经滤镜处理的图像。关闭：绘回滤镜结果，并去除其他画笔的修改。</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>SmudgeTool</comment>
        <translation>强度, %</translation>
    </message>
    <message>
        <source>SmudgeTool_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;画笔在每一步保留多少拾取的颜色：数值越高，颜色沿笔画被拖得越远。</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Smudge Tool</source>
        <translation>涂抹工具</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>裁剪工具</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>抓手工具</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>缩放工具</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>SmudgeTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;涂抹工具&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;拖动以沿笔画推动颜色。</translation>
    </message>
    <message>
        <source>CropTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;裁剪工具&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;拖出一个框来选择要保留的图像部分。</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;抓手工具&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;拖动以移动视图。双击该按钮使图像适合视图。</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;缩放工具&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;单击放大，按住 Alt 单击缩小，拖出一个框可放大该区域。双击该按钮显示 100 %。</translation>
    </message>
</context>
</TS>
