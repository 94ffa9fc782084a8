<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Установка</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Перетащите этот файл в папку Plug-ins программы Photoshop или Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Обработка изображения</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Ошибка загрузки данных изображения из основного приложения</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Ошибка обработки изображения</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Ошибка сохранения данных изображения в основное приложение</translation>
    </message>
</context>
</TS>
