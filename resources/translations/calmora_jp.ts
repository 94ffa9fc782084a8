<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>インストール</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>このファイルを Photoshop または Photoshop Elements のプラグインフォルダーにドラッグしてください。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>画像を処理しています</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>ホストアプリケーションから画像データを読み込む際にエラーが発生しました</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>画像の処理中にエラーが発生しました</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>画像データをホストアプリケーションに書き戻す際にエラーが発生しました</translation>
    </message>
</context>
</TS>
