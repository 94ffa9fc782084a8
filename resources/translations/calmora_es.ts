<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Instalación</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Arrastre este archivo a la carpeta Plug-ins de Photoshop o Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Procesando imagen</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Error al cargar los datos de imagen desde la aplicación anfitriona</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Error al procesar la imagen</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Error al guardar los datos de imagen en la aplicación anfitriona</translation>
    </message>
</context>
</TS>
