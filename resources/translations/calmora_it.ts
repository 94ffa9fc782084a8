<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Installazione</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Trascina questo file nella cartella Plug-in di Photoshop o Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Elaborazione dell'immagine</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Errore durante il caricamento dei dati dell'immagine dall'applicazione host</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Errore durante l'elaborazione dell'immagine</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Errore durante il salvataggio dei dati dell'immagine nell'applicazione host</translation>
    </message>
</context>
</TS>
