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
    <message>
        <source>The filter window needs a display.</source>
        <translation>La finestra del filtro richiede uno schermo.</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>Livello di rumore</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>Rumore debole</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>Rumore forte</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>Forte compressione con rumore</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>Post-elaborazione</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>Intensità dei bordi</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Nitidezza</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>Fondi con l&apos;originale</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>Rumore (classico)</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>Dissolvenza</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualità</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>Livelli di rumore automatici</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>Rumore di luminanza</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>Livello di rumore</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>Livello di levigatura</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>Rumore di colore</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>Livello di rumore</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>Livello di levigatura</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Migliora i dettagli</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>Microdettagli</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>Rimuovi moiré</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>Sfocatura</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensità dei bordi&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Rafforza i bordi e i contorni ammorbiditi dalla riduzione del rumore. Valori più alti danno bordi più netti.</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Nitidezza&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Aumenta la nitidezza del risultato dopo la riduzione del rumore. Valori più alti aumentano di più; troppo riporta il rumore.</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Fondi con l&apos;originale&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Rimescola l&apos;immagine originale nel risultato.</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Dissolvenza&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanta parte dell&apos;immagine senza rumore entra nel risultato. Al 100 % il risultato è del tutto privo di rumore; valori minori rimescolano l&apos;immagine originale.</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Qualità&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto ampiamente il filtro cerca zone simili. Valori più alti puliscono meglio ma richiedono più tempo.</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Livelli di rumore automatici&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Misura il rumore dell&apos;immagine e imposta di conseguenza i livelli di rumore.</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Livello di rumore di luminanza&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;L&apos;intensità del rumore di luminosità da rimuovere. Aumentala finché la grana scompare.</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Levigatura della luminanza&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto vengono levigate le zone contro il rumore di luminosità. Valori più alti levigano di più ma possono perdere i dettagli fini.</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Livello di rumore di colore&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;L&apos;intensità del rumore di colore da rimuovere. Aumentala finché le macchie colorate scompaiono.</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Levigatura del colore&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto vengono levigati i colori contro il rumore di colore. Valori più alti danno colori più puliti ma possono far sbavare i colori sui bordi.</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Microdettagli&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Conserva le trame fini come pelle, fogliame o tessuto. Valori più alti conservano più piccoli dettagli.</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Rimuovi moiré&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Rimuove il retino e il moiré delle immagini stampate acquisite prima della riduzione del rumore. Sfocatura stabilisce quanto viene levigato il retino.</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Istogramma&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mostra quanto è forte il rumore dell&apos;immagine: l&apos;area grigia è il rumore di luminanza, l&apos;area rossa il rumore di colore. Più una curva si estende a destra, più forte è il rumore.</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>Importa preset</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>Esporta preset</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Importa preset&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Legge i preset da un file e li aggiunge all&apos;elenco.</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Esporta preset&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Scrive i tuoi preset in un file.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Finestra immagine&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mostra l&apos;immagine prima dell&apos;elaborazione (scheda Prima) e dopo (scheda Dopo). Gli strumenti a sinistra agiscono su di essa.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Preset</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Preset&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Scegli un preset: le sue impostazioni sostituiscono quelle del pannello.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Salva preset&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Salva le impostazioni attuali come preset personale.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Elimina</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Elimina preset&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Rimuove dall&apos;elenco il preset personale selezionato.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Ripristina</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ripristina&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Riporta le impostazioni a quelle del preset selezionato.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Errore durante il caricamento dei dati dell&apos;immagine dall&apos;applicazione host</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Porta il puntatore su un controllo per leggere qui cosa fa. Il riquadro di anteprima nella scheda Prima mostra l&apos;immagine filtrata; Esegui elabora l&apos;intera immagine e OK applica il risultato.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Attenzione</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>Sovrascrivere questo preset?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>Eliminare questo preset?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>Il nome di un preset non può contenere &quot;{;}&quot;, &quot;{=}&quot; o &quot;;version=1.0;&quot;.</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>Tutte le copie numerate di questo nome sono già in uso. Inserire un altro nome.</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>Riquadro di anteprima</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Riquadro di anteprima&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Trascina il riquadro sull&apos;immagine Prima per scegliere la parte mostrata filtrata; un doppio clic altrove lo sposta lì.</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>Sfocatura magica</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Sfocatura magica&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Dipingi sul risultato per levigare il rumore rimasto.</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>Pennello storia</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Pennello storia&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Dipingi sul risultato per riportare l&apos;immagine originale o il risultato del filtro senza ritocchi.</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>Notifiche</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Notifiche&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Le novità di VORLA. Il pulsante si illumina finché ci sono novità non lette; fai clic per aprire l’elenco.</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>Le modifiche fatte con i pennelli andranno perse. Continuare?</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>Interrompere l&apos;elaborazione dell&apos;immagine?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avviso</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Errore durante il salvataggio dei dati dell&apos;immagine nell&apos;applicazione host</translation>
    </message>
</context>
</TS>
