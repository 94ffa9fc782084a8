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
</context>
</TS>
