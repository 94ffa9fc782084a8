<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A test catalogue: every text is marked so that a test can tell it apart. -->
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>[de] Apply</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>[de] &amp;Run</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>[de] &amp;Help</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>[de] &amp;help...</translation>
    </message>
    <message>
        <source>VORLA web-site</source>
        <translation>[de] VORLA web-site</translation>
    </message>
    <message>
        <source>About VORLA</source>
        <translation>[de] About VORLA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>[de] Preferences...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>[de] Cancel</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>[de] Quit</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>[de] %1 home page...</translation>
    </message>
</context>
<context>
    <name>CommonText</name>
    <message>
        <source>Undo</source>
        <translation>[de] Undo</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>[de] Redo</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>[de] Help</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>[de] Run</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>[de] Apply the result to the image</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>[de] About the program</translation>
    </message>
</context>
</TS>
