<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>安装</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>请将此文件拖到 Photoshop 或 Photoshop Elements 的 Plug-ins 文件夹中。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>正在处理图像</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>从宿主程序加载图像数据时出错</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>处理图像时出错</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>将图像数据写回宿主程序时出错</translation>
    </message>
    <message>
        <source>The filter window needs a display.</source>
        <translation>滤镜窗口需要显示器。</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>噪点强度</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>弱噪点</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>强噪点</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>强压缩伴噪点</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>后期处理</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>边缘强度</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>锐度</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>与原图混合</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>噪点（经典）</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>渐隐</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>自动噪点强度</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>亮度噪点</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>噪点强度</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>平滑强度</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>彩色噪点</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>噪点强度</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>平滑强度</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>改善细节</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>微细节</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>去除摩尔纹</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>模糊</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;边缘强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;增强被降噪柔化的边缘和轮廓。数值越高，边缘越清晰。</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;锐度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;在降噪后锐化结果。数值越高锐化越强；过高会让噪点重新出现。</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;与原图混合&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;将原始图像混回结果中。</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;渐隐&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;降噪后的图像在结果中所占的比例。100 % 时结果完全降噪；数值越低，混入的原图越多。</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;质量&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;滤镜搜索相似区域的范围。数值越高，清除越彻底，但耗时越长。</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;自动噪点强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;测量图像的噪点并据此设置噪点强度。</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;亮度噪点强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;要去除的亮度噪点的强度。提高数值直到颗粒消失。</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;亮度平滑强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;针对亮度噪点平滑区域的程度。数值越高越平滑，但可能丢失细节。</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;彩色噪点强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;要去除的彩色噪点的强度。提高数值直到彩色斑点消失。</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;彩色平滑强度&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;针对彩色噪点平滑颜色的程度。数值越高颜色越干净，但边缘处颜色可能溢出。</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;微细节&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;保留皮肤、树叶或织物等细微纹理。数值越高，保留的细节越多。</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;去除摩尔纹&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;在降噪之前去除扫描印刷品的网点和摩尔纹。模糊决定网点被平滑的程度。</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;直方图&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;显示图像噪点的强度：灰色区域为亮度噪点，红色区域为彩色噪点。曲线越向右延伸，噪点越强。</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>导入预设</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>导出预设</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;导入预设&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;从文件读取预设并添加到列表中。</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;导出预设&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;将您自己的预设写入文件。</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;图像窗口&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;显示处理前（处理前标签）和处理后（处理后标签）的图像。左侧的工具作用于它。</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>预设</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;预设&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;选择一个预设：其设置将替换面板中的设置。</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;保存预设&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;将当前设置保存为您自己的预设。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;删除预设&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;从列表中删除所选的自定义预设。</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;重置&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;将设置恢复为所选预设的设置。</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>从宿主程序加载图像数据时出错</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;将指针移到控件上即可在此处查看其作用。处理前标签中的预览框显示滤镜后的图像；运行处理整幅图像，确定应用结果。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>覆盖此预设？</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>删除此预设？</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>预设名称不能包含“{;}”、“{=}”或“;version=1.0;”。</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>此名称的所有编号副本均已被占用。请输入其他名称。</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>预览框</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;预览框&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;在处理前图像上拖动框以选择显示滤镜效果的部分；在其他位置双击可将框移到那里。</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>魔术模糊</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;魔术模糊&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;在结果上涂抹以平滑残留的噪点。</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>历史记录画笔</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;历史记录画笔&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;在结果上涂抹以恢复原始图像或未修饰的滤镜结果。</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>通知</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;通知&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;来自 VORLA 的新闻。有未读新闻时按钮会发光；点击即可打开列表。</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>画笔所做的更改将丢失，是否继续？</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>中断图像处理？</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>将图像数据写回宿主程序时出错</translation>
    </message>
</context>
</TS>
