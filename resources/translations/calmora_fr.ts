<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Veuillez faire glisser ce fichier dans le dossier Plug-ins de Photoshop ou de Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Traitement de l'image</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Erreur lors du chargement des données d'image depuis l'application hôte</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Erreur lors du traitement de l'image</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Erreur lors de l'enregistrement des données d'image dans l'application hôte</translation>
    </message>
</context>
</TS>
