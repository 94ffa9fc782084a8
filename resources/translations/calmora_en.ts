<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Processing image</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Error loading image data from host application</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Error processing image</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Error saving image data back to host application</translation>
    </message>
    <message>
        <source>The filter window needs a display.</source>
        <translation>The filter window needs a display.</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>Noise Level</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>Weak Noise</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>Strong Noise</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>Strong Compression with Noise</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>Post-Processing</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>Edge Intensity</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>Blend with source</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>Old Noise</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>Fade</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>Auto Noise Levels</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>Luminance Noise</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>Noise Level</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>Smooth Level</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>Color Noise</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>Noise Level</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>Smooth Level</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Improve Detail</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>Microdetail</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>Remove Moiré</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Edge Intensity&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Strengthens the edges and contours that the noise reduction has softened. Higher values give crisper edges.</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Sharpness&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Sharpens the result after the noise reduction. Higher values sharpen more; too much brings the noise back.</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Blend with Source&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mixes the original image back into the result.</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Fade&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;How much of the denoised image goes into the result. At 100 % the result is fully denoised; lower values mix the original image back in.</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Quality&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;How widely the filter searches for similar areas. Higher values clean more thoroughly but take longer.</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Auto Noise Levels&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Measures the noise of the image and sets the noise levels from it.</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Luminance Noise Level&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;The strength of the brightness noise to remove. Raise it until the grain disappears.</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Luminance Smooth Level&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;How strongly areas are smoothed against brightness noise. Higher values give smoother areas but can cost fine detail.</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Color Noise Level&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;The strength of the color noise to remove. Raise it until the colored speckles disappear.</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Color Smooth Level&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;How strongly colors are smoothed against color noise. Higher values give cleaner colors but can let colors bleed at edges.</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Microdetail&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Keeps fine texture such as skin, foliage or fabric. Higher values keep more of the small detail.</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Remove Moiré&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Removes the dot pattern and moiré of scanned printed images before the noise reduction. Blur sets how strongly the pattern is smoothed.</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Histogram&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Shows how strong the noise of the image is: the gray area is the luminance noise, the red area the color noise. The further right a curve reaches, the stronger the noise.</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>Import presets</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>Export presets</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Import presets&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Reads presets from a file and adds them to the list.</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Export presets&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Writes your own presets to a file.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Image window&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Shows the image before processing (Before tab) and after it (After tab). The tools on the left act on it.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Presets&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Choose a preset: its settings replace those of the panel.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Save preset&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Saves the current settings as a preset of your own.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Delete preset&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Removes the selected preset of your own from the list.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Reset&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Returns the settings to those of the selected preset.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Error loading image data from host application</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Move the pointer over a control to read what it does here. The preview box on the Before tab shows the filtered image; Run processes the whole image and OK applies the result.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>Overwrite this preset?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>Delete this preset?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>Preview Box</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Preview Box&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Drag the frame over the Before image to choose the part shown filtered; double-click elsewhere to move it there.</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>Magic Blur</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Magic Blur&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Paint over the result to smooth the noise that remains there.</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>History Brush</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;History Brush&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Paint over the result to bring back the original image, or the plain filter result.</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Notifications&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;News from VORLA. The button glows while there is news you have not read; click it to open the list.</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>Change the result by brushes will be lost, continue?</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>Interrupt image processing?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warning</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Error saving image data back to host application</translation>
    </message>
</context>
</TS>
