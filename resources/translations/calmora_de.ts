<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Installation</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Bitte ziehen Sie diese Datei in den Ordner „Plug-ins“ von Photoshop oder Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Bild wird verarbeitet</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Fehler beim Laden der Bilddaten aus dem Host-Programm</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Fehler bei der Bildverarbeitung</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Fehler beim Zurückschreiben der Bilddaten in das Host-Programm</translation>
    </message>
    <message>
        <source>The filter window needs a display.</source>
        <translation>Das Filterfenster benötigt einen Bildschirm.</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>Rauschstärke</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>Schwaches Rauschen</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>Starkes Rauschen</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>Starke Kompression mit Rauschen</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>Nachbearbeitung</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>Kantenstärke</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>Mit Original mischen</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>Rauschen (klassisch)</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>Überblenden</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>Automatische Rauschstärke</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>Luminanzrauschen</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>Rauschstärke</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>Glättung</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>Farbrauschen</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>Rauschstärke</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>Glättung</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Details verbessern</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>Mikrodetails</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>Moiré entfernen</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>Weichzeichnen</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Kantenstärke&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Verstärkt Kanten und Konturen, die die Rauschminderung weicher gemacht hat. Höhere Werte ergeben schärfere Kanten.</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Schärfe&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Schärft das Ergebnis nach der Rauschminderung. Höhere Werte schärfen stärker; zu viel bringt das Rauschen zurück.</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Mit Original mischen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mischt das Originalbild wieder in das Ergebnis.</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Überblenden&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie viel des entrauschten Bildes in das Ergebnis eingeht. Bei 100 % ist das Ergebnis ganz entrauscht; kleinere Werte mischen das Original wieder hinzu.</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Qualität&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie weit der Filter nach ähnlichen Bereichen sucht. Höhere Werte reinigen gründlicher, brauchen aber länger.</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Automatische Rauschstärke&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Misst das Rauschen des Bildes und stellt die Rauschstärken danach ein.</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Stärke des Luminanzrauschens&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Stärke des zu entfernenden Helligkeitsrauschens. Erhöhen Sie den Wert, bis das Korn verschwindet.</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Glättung des Luminanzrauschens&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie stark Flächen gegen Helligkeitsrauschen geglättet werden. Höhere Werte glätten mehr, können aber feine Details kosten.</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Stärke des Farbrauschens&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Die Stärke des zu entfernenden Farbrauschens. Erhöhen Sie den Wert, bis die farbigen Flecken verschwinden.</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Glättung des Farbrauschens&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wie stark Farben gegen Farbrauschen geglättet werden. Höhere Werte ergeben sauberere Farben, können Farben aber an Kanten verlaufen lassen.</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Mikrodetails&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Erhält feine Strukturen wie Haut, Laub oder Stoff. Höhere Werte erhalten mehr kleine Details.</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Moiré entfernen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Entfernt Rasterpunkte und Moiré gescannter Drucke vor der Rauschminderung. Weichzeichnen legt fest, wie stark das Muster geglättet wird.</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Histogramm&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Zeigt, wie stark das Bild rauscht: Die graue Fläche ist das Luminanzrauschen, die rote Fläche das Farbrauschen. Je weiter rechts eine Kurve reicht, desto stärker das Rauschen.</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>Vorgaben importieren</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>Vorgaben exportieren</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Vorgaben importieren&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Liest Vorgaben aus einer Datei und fügt sie der Liste hinzu.</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Vorgaben exportieren&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Schreibt Ihre eigenen Vorgaben in eine Datei.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Bildfenster&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Zeigt das Bild vor der Bearbeitung (Reiter Vorher) und danach (Reiter Nachher). Die Werkzeuge links wirken darauf.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Vorgaben</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Vorgaben&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Wählen Sie eine Vorgabe: Ihre Einstellungen ersetzen die des Bedienfelds.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Vorgabe speichern&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Speichert die aktuellen Einstellungen als eigene Vorgabe.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Vorgabe löschen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Entfernt die gewählte eigene Vorgabe aus der Liste.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Zurücksetzen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Setzt die Einstellungen auf die der gewählten Vorgabe zurück.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Fehler beim Laden der Bilddaten aus dem Host-Programm</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Zeigen Sie auf ein Bedienelement, um hier zu lesen, was es tut. Der Vorschaurahmen im Reiter Vorher zeigt das gefilterte Bild; Starten bearbeitet das ganze Bild, OK übernimmt das Ergebnis.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>Diese Vorgabe überschreiben?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>Diese Vorgabe löschen?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>Der Name einer Vorgabe darf „{;}“, „{=}“ oder „;version=1.0;“ nicht enthalten.</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>Alle nummerierten Kopien dieses Namens sind vergeben. Bitte geben Sie einen anderen Namen ein.</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>Vorschaurahmen</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Vorschaurahmen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ziehen Sie den Rahmen über das Vorher-Bild, um den gefiltert gezeigten Teil zu wählen; ein Doppelklick daneben versetzt ihn dorthin.</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>Magischer Weichzeichner</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Magischer Weichzeichner&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Malen Sie über das Ergebnis, um verbliebenes Rauschen zu glätten.</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>Protokollpinsel</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Protokollpinsel&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Malen Sie über das Ergebnis, um das Originalbild oder das reine Filterergebnis zurückzuholen.</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Benachrichtigungen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Neuigkeiten von VORLA. Die Schaltfläche leuchtet, solange ungelesene Neuigkeiten vorliegen; klicken Sie darauf, um die Liste zu öffnen.</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>Die mit den Pinseln vorgenommenen Änderungen gehen verloren. Fortfahren?</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>Bildverarbeitung abbrechen?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Fehler beim Zurückschreiben der Bilddaten in das Host-Programm</translation>
    </message>
</context>
</TS>
