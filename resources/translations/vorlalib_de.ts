<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>CommonText</name>
    <message>
        <source>Load image from file</source>
        <translation>Bild aus Datei laden</translation>
    </message>
    <message>
        <source>LoadImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Bild laden&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Öffnet eine Bilddatei von der Festplatte.</translation>
    </message>
    <message>
        <source>Save result image into file</source>
        <translation>Ergebnisbild in Datei speichern</translation>
    </message>
    <message>
        <source>SaveImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Bild speichern&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Speichert das bearbeitete Bild in einer Datei.</translation>
    </message>
    <message>
        <source>Print result image on printer</source>
        <translation>Ergebnisbild drucken</translation>
    </message>
    <message>
        <source>Print_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Drucken&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Druckt das bearbeitete Bild.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Help_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Hilfe&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Öffnet das Benutzerhandbuch: die mit dem Programm installierte Hilfe oder, falls sie fehlt, die Online-Anleitung.</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>Über das Programm</translation>
    </message>
    <message>
        <source>Info_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Über&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Zeigt Name, Version und Hersteller des Programms.</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>Ergebnis auf das Bild anwenden</translation>
    </message>
    <message>
        <source>Apply_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Anwenden&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Schreibt das Ergebnis in das Bild im Host-Programm und schließt das Fenster.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>BTN_OPTION_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Einstellungen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Legt Sprache, Stil und Skalierung der Oberfläche, die Vorschaugröße, den anfänglichen Zoom und den Ort der Hinweise fest.</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Ausführen</translation>
    </message>
    <message>
        <source>Run_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ausführen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Bearbeitet das ganze Bild mit den aktuellen Einstellungen. Die Vorschau zeigt nur den Bereich im Vorschaurahmen.</translation>
    </message>
    <message>
        <source>Cancel the result</source>
        <translation>Ergebnis verwerfen</translation>
    </message>
    <message>
        <source>Cancel_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Abbrechen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Verwirft das Ergebnis und schließt das Fenster, ohne das Bild zu ändern.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Rückgängig&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Nimmt den letzten Pinselstrich zurück.</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>BTN_REDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Wiederholen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Stellt den zuletzt zurückgenommenen Pinselstrich wieder her.</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <translation>Stapelverarbeitung</translation>
    </message>
    <message>
        <source>BTN_BATCH_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Stapelverarbeitung&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Bearbeitet eine Reihe von Bilddateien mit denselben Einstellungen.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message>
        <source>BTN_SHARE_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Teilen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Teilt das Ergebnisbild.</translation>
    </message>
</context>
<context>
    <name>ErrorNN</name>
    <message>
        <source>ERROR</source>
        <translation>FEHLER</translation>
    </message>
    <message>
        <source>Probably, one of the third - party programs interferes with the operation of the neural network.</source>
        <translation>Wahrscheinlich stört ein Programm eines anderen Herstellers den Betrieb des neuronalen Netzes.</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Ausführen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>&amp;Hilfe...</translation>
    </message>
    <message>
        <source>VORLA web-site</source>
        <translation>VORLA-Website</translation>
    </message>
    <message>
        <source>About VORLA</source>
        <translation>Über VORLA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Einstellungen...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden:</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>%1-Homepage...</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Import profile</source>
        <translation>Profil importieren</translation>
    </message>
    <message>
        <source>Incompatible profile color space</source>
        <translation>Inkompatibler Farbraum des Profils</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>Attention</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>&amp;Don't apply</source>
        <translation>&amp;Nicht anwenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Anwenden</translation>
    </message>
    <message>
        <source>Do you want to apply the changes?</source>
        <translation>Möchten Sie die Änderungen anwenden?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes to %1?</source>
        <translation>Möchten Sie die Änderungen auf %1 anwenden?</translation>
    </message>
    <message>
        <source>&amp;Don't save</source>
        <translation>&amp;Nicht speichern</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <source>Do you want to save the changes?</source>
        <translation>Möchten Sie die Änderungen speichern?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>Möchten Sie die Änderungen an %1 speichern?</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>ModernDarkShadow</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>Grau</translation>
    </message>
</context>
<context>
    <name>Vorla::GPU::GPUWidget</name>
    <message>
        <source>
Please send us the log file &quot;VORLA.log&quot; to %1
</source>
        <translation>
Bitte senden Sie uns die Protokolldatei &quot;VORLA.log&quot; an %1
</translation>
    </message>
    <message>
        <source>Videocard &lt;%1&gt; not supported required caps:
</source>
        <translation>Die Grafikkarte &lt;%1&gt; bietet nicht die benötigten Fähigkeiten:
</translation>
    </message>
    <message>
        <source> Too small texture size: %1x%1
</source>
        <translation> Texturgröße zu klein: %1x%1
</translation>
    </message>
    <message>
        <source> Not enough blend stages: %1
</source>
        <translation> Zu wenige Textureinheiten: %1
</translation>
    </message>
    <message>
        <source> Not supported texture format: %1
</source>
        <translation> Texturformat nicht unterstützt: %1
</translation>
    </message>
    <message>
        <source>No graphic 3d accelerator has been found.
</source>
        <translation>Es wurde kein 3D-Grafikbeschleuniger gefunden.
</translation>
    </message>
</context>
<context>
    <name>WarningDlgClass</name>
    <message>
        <source>WarningDlg</source>
        <translation>Warnung</translation>
    </message>
    <message>
        <source>Question, Warning or Message</source>
        <translation>Frage, Warnung oder Meldung</translation>
    </message>
</context>
<context>
    <name>ImageWindow</name>
    <message>
        <source>After</source>
        <translation>Nachher</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Vorher</translation>
    </message>
</context>
<context>
    <name>ColorDialog</name>
    <message>
        <source>Select Color</source>
        <translation>Farbe auswählen</translation>
    </message>
</context>
<context>
    <name>EvalProgressBar</name>
    <message>
        <source>Cancel</source>
        <comment>progress bar button</comment>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>progress bar button</comment>
        <translation>Stopp</translation>
    </message>
</context>
<context>
    <name>SplitPanel</name>
    <message>
        <source>To set a tab mode or anything split mode</source>
        <translation>Registerkarten oder eine geteilte Ansicht wählen</translation>
    </message>
    <message>
        <source>To swap views in split mode</source>
        <translation>Ansichten der geteilten Anzeige tauschen</translation>
    </message>
    <message>
        <source>To set a color of view background</source>
        <translation>Hintergrundfarbe der Ansicht wählen</translation>
    </message>
</context>
<context>
    <name>Vorla::DataView::Navigator</name>
    <message>
        <source>Fit image</source>
        <translation>Ganzes Bild</translation>
    </message>
    <message>
        <source>Increase Scale</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>NAVIGATOR_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Navigator&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Zeigt das ganze Bild; der Rahmen markiert den sichtbaren Teil. Klicken zentriert die Ansicht dort, Ziehen des Rahmens verschiebt sie.</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navigator</translation>
    </message>
    <message>
        <source>Reduce Scale</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>Maßstab</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Interface Scale</source>
        <translation>Skalierung der Oberfläche</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>Design der Oberfläche</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>Anfänglicher Bildmaßstab</translation>
    </message>
    <message>
        <source>Fit to view</source>
        <translation>In Ansicht einpassen</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Zuletzt verwendete Dateien</translation>
    </message>
    <message>
        <source>Preview window size (pixels)</source>
        <translation>Größe des Vorschaufensters (Pixel)</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>Hinweise</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>Bedienleiste fixieren</translation>
    </message>
    <message>
        <source>Old Algorithm</source>
        <translation>Alter Algorithmus</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>Unter den Einstellungen</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>Unter dem Bildfenster</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ausblenden</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
</context>
<context>
    <name>Brushes</name>
    <message>
        <source>Brush size, px</source>
        <translation>Pinselgröße, px</translation>
    </message>
    <message>
        <source>BRUSH_SIZE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Pinselgröße&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Der Durchmesser des Pinsels in Bildpixeln.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>Common</comment>
        <translation>Härte, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Härte&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie weit der Pinsel von der Mitte aus seine volle Wirkung behält, bevor sie zum Rand hin nachlässt. Niedrige Werte ergeben einen weichen Rand.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>Common</comment>
        <translation>Stärke, %</translation>
    </message>
    <message>
        <source>All_HINT_Strength</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Stärke&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie stark der Pinsel dort wirkt, wo er malt.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>HistoryBrush</comment>
        <translation>Härte, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>HistoryBrush</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Härte&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie weit der Protokollpinsel von der Mitte aus voll wiederherstellt, bevor er zum Rand hin nachlässt. Niedrige Werte ergeben einen weichen Rand.</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Stärke&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie viel vom früheren Zustand jeder Strich zurückbringt.</translation>
    </message>
    <message>
        <source>Restore Original</source>
        <translation>Original wiederherstellen</translation>
    </message>
    <message>
        <source>RESTORE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Original wiederherstellen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ein: Der Pinsel malt das ungefilterte Bild zurück. Aus: Er malt das Filterergebnis zurück und entfernt andere Pinselarbeit.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>SmudgeTool</comment>
        <translation>Stärke, %</translation>
    </message>
    <message>
        <source>SmudgeTool_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Stärke&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie viel der aufgenommenen Farbe der Pinsel bei jedem Schritt behält: Höhere Werte ziehen die Farbe weiter entlang des Strichs.</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Smudge Tool</source>
        <translation>Wischfinger</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>Freistellungswerkzeug</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>Hand-Werkzeug</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Zoom-Werkzeug</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>SmudgeTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Wischfinger&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ziehen Sie, um Farben entlang des Strichs zu verschieben.</translation>
    </message>
    <message>
        <source>CropTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Freistellungswerkzeug&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ziehen Sie einen Rahmen auf, um den zu behaltenden Bildteil zu wählen.</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Hand-Werkzeug&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ziehen Sie, um die Ansicht zu verschieben. Ein Doppelklick auf die Schaltfläche passt das Bild in die Ansicht ein.</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Zoom-Werkzeug&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Klicken vergrößert, Alt-Klick verkleinert, ein aufgezogener Rahmen wird eingepasst. Ein Doppelklick auf die Schaltfläche zeigt 100 %.</translation>
    </message>
</context>
</TS>
