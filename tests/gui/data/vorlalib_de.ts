<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A test catalogue: every text is marked so that a test can tell it apart. -->
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>CommonText</name>
    <message>
        <source>Undo</source>
        <translation>[de] Undo</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>[de] undo hint</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>%1 home page...</source>
        <translation>[de] %1 home page</translation>
    </message>
</context>
</TS>
