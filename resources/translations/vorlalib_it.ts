<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en">
<context>
    <name>CommonText</name>
    <message>
        <source>Load image from file</source>
        <translation>Carica immagine da file</translation>
    </message>
    <message>
        <source>LoadImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Carica immagine&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Apre un file immagine dal disco.</translation>
    </message>
    <message>
        <source>Save result image into file</source>
        <translation>Salva l'immagine risultante su file</translation>
    </message>
    <message>
        <source>SaveImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Salva immagine&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Salva l'immagine elaborata in un file.</translation>
    </message>
    <message>
        <source>Print result image on printer</source>
        <translation>Stampa l'immagine risultante</translation>
    </message>
    <message>
        <source>Print_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Stampa&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Stampa l'immagine elaborata.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Guida</translation>
    </message>
    <message>
        <source>Help_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Guida&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Apre la guida dell'utente: quella installata con il programma o, se manca, l'esercitazione online.</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>Informazioni sul programma</translation>
    </message>
    <message>
        <source>Info_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Informazioni&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mostra il nome, la versione e il produttore del programma.</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>Applica il risultato all'immagine</translation>
    </message>
    <message>
        <source>Apply_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Applica&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Scrive il risultato nell'immagine dell'applicazione host e chiude la finestra.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferenze</translation>
    </message>
    <message>
        <source>BTN_OPTION_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Preferenze&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Imposta la lingua, lo stile e la scala dell'interfaccia, la dimensione dell'anteprima, lo zoom iniziale e dove compaiono i suggerimenti.</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Esegui</translation>
    </message>
    <message>
        <source>Run_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Esegui&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Elabora l'intera immagine con le impostazioni attuali. L'anteprima mostra solo l'area nel riquadro di anteprima.</translation>
    </message>
    <message>
        <source>Cancel the result</source>
        <translation>Scarta il risultato</translation>
    </message>
    <message>
        <source>Cancel_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Annulla&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Scarta il risultato e chiude la finestra senza modificare l'immagine.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Annulla&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Annulla l'ultima pennellata.</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Ripeti</translation>
    </message>
    <message>
        <source>BTN_REDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ripeti&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ripristina l'ultima pennellata annullata.</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <translation>Elaborazione in serie</translation>
    </message>
    <message>
        <source>BTN_BATCH_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Elaborazione in serie&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Elabora una serie di file immagine con le stesse impostazioni.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Condividi</translation>
    </message>
    <message>
        <source>BTN_SHARE_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Condividi&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Condivide l'immagine risultante.</translation>
    </message>
</context>
<context>
    <name>ErrorNN</name>
    <message>
        <source>ERROR</source>
        <translation>ERRORE</translation>
    </message>
    <message>
        <source>Probably, one of the third - party programs interferes with the operation of the neural network.</source>
        <translation>Probabilmente un programma di terze parti interferisce con il funzionamento della rete neurale.</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>Applica</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Esegui</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Guida</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>&amp;guida...</translation>
    </message>
    <message>
        <source>VORLA web-site</source>
        <translation>Sito web di VORLA</translation>
    </message>
    <message>
        <source>About VORLA</source>
        <translation>Informazioni su VORLA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferenze...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Esci da</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>Home page di %1...</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Import profile</source>
        <translation>Importa profilo</translation>
    </message>
    <message>
        <source>Incompatible profile color space</source>
        <translation>Spazio colore del profilo incompatibile</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>Automatico</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>Attention</source>
        <translation>Attenzione</translation>
    </message>
    <message>
        <source>&amp;Don't apply</source>
        <translation>&amp;Non applicare</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Applica</translation>
    </message>
    <message>
        <source>Do you want to apply the changes?</source>
        <translation>Applicare le modifiche?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes to %1?</source>
        <translation>Applicare le modifiche a %1?</translation>
    </message>
    <message>
        <source>&amp;Don't save</source>
        <translation>&amp;Non salvare</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Salva</translation>
    </message>
    <message>
        <source>Do you want to save the changes?</source>
        <translation>Salvare le modifiche?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>Salvare le modifiche a %1?</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>ModernDarkShadow</source>
        <translation>Scuro</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>Chiaro</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>Grigio</translation>
    </message>
</context>
<context>
    <name>Vorla::GPU::GPUWidget</name>
    <message>
        <source>
Please send us the log file &quot;VORLA.log&quot; to %1
</source>
        <translation>
Inviateci il file di registro &quot;VORLA.log&quot; a %1
</translation>
    </message>
    <message>
        <source>Videocard &lt;%1&gt; not supported required caps:
</source>
        <translation>La scheda grafica &lt;%1&gt; non offre le funzioni richieste:
</translation>
    </message>
    <message>
        <source> Too small texture size: %1x%1
</source>
        <translation> Dimensione delle texture troppo piccola: %1x%1
</translation>
    </message>
    <message>
        <source> Not enough blend stages: %1
</source>
        <translation> Unità di texture insufficienti: %1
</translation>
    </message>
    <message>
        <source> Not supported texture format: %1
</source>
        <translation> Formato di texture non supportato: %1
</translation>
    </message>
    <message>
        <source>No graphic 3d accelerator has been found.
</source>
        <translation>Non è stato trovato alcun acceleratore grafico 3D.
</translation>
    </message>
</context>
<context>
    <name>WarningDlgClass</name>
    <message>
        <source>WarningDlg</source>
        <translation>Avviso</translation>
    </message>
    <message>
        <source>Question, Warning or Message</source>
        <translation>Domanda, avviso o messaggio</translation>
    </message>
</context>
<context>
    <name>ImageWindow</name>
    <message>
        <source>After</source>
        <translation>Dopo</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Prima</translation>
    </message>
</context>
<context>
    <name>ColorDialog</name>
    <message>
        <source>Select Color</source>
        <translation>Seleziona colore</translation>
    </message>
</context>
<context>
    <name>EvalProgressBar</name>
    <message>
        <source>Cancel</source>
        <comment>progress bar button</comment>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>progress bar button</comment>
        <translation>Interrompi</translation>
    </message>
</context>
<context>
    <name>SplitPanel</name>
    <message>
        <source>To set a tab mode or anything split mode</source>
        <translation>Scegli le schede o una vista divisa</translation>
    </message>
    <message>
        <source>To swap views in split mode</source>
        <translation>Scambia le viste divise</translation>
    </message>
    <message>
        <source>To set a color of view background</source>
        <translation>Scegli il colore di sfondo della vista</translation>
    </message>
</context>
<context>
    <name>Vorla::DataView::Navigator</name>
    <message>
        <source>Fit image</source>
        <translation>Adatta immagine</translation>
    </message>
    <message>
        <source>Increase Scale</source>
        <translation>Aumenta scala</translation>
    </message>
    <message>
        <source>NAVIGATOR_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Navigatore&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mostra l’immagine intera; la cornice indica la parte visibile. Fai clic per centrare la vista, trascina la cornice per spostarla.</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navigatore</translation>
    </message>
    <message>
        <source>Reduce Scale</source>
        <translation>Riduci scala</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>Scala</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>Preferenze</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Lingua</translation>
    </message>
    <message>
        <source>Interface Scale</source>
        <translation>Scala dell'interfaccia</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>Tema dell'interfaccia</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>Scala iniziale dell'immagine</translation>
    </message>
    <message>
        <source>Fit to view</source>
        <translation>Adatta alla vista</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>File recenti</translation>
    </message>
    <message>
        <source>Preview window size (pixels)</source>
        <translation>Dimensione della finestra di anteprima (pixel)</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>Suggerimenti</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>Blocca il pannello di controllo</translation>
    </message>
    <message>
        <source>Old Algorithm</source>
        <translation>Vecchio algoritmo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>Sotto il pannello delle impostazioni</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>Sotto la finestra dell'immagine</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Nascondi</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Predefinito</translation>
    </message>
</context>
<context>
    <name>Brushes</name>
    <message>
        <source>Brush size, px</source>
        <translation>Dimensione pennello, px</translation>
    </message>
    <message>
        <source>BRUSH_SIZE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Dimensione pennello&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Il diametro del pennello in pixel dell'immagine.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>Common</comment>
        <translation>Durezza, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Durezza&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Fin dove il pennello mantiene il pieno effetto dal centro prima di sfumare verso il bordo. Valori bassi danno un bordo morbido.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>Common</comment>
        <translation>Intensità, %</translation>
    </message>
    <message>
        <source>All_HINT_Strength</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensità&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto agisce il pennello dove dipinge.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>HistoryBrush</comment>
        <translation>Durezza, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>HistoryBrush</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Durezza&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Fin dove il pennello storia ripristina completamente dal centro prima di sfumare verso il bordo. Valori bassi danno un bordo morbido.</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensità&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto dello stato precedente riporta ogni tratto.</translation>
    </message>
    <message>
        <source>Restore Original</source>
        <translation>Ripristina originale</translation>
    </message>
    <message>
        <source>RESTORE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ripristina originale&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Attivo: il pennello ridipinge l'immagine non filtrata. Disattivo: ridipinge il risultato del filtro e toglie gli altri ritocchi a pennello.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>SmudgeTool</comment>
        <translation>Intensità, %</translation>
    </message>
    <message>
        <source>SmudgeTool_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensità&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto del colore raccolto il pennello conserva a ogni passo: valori alti trascinano il colore più lontano lungo il tratto.</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Smudge Tool</source>
        <translation>Strumento Sfumino</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>Strumento Taglierina</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>Strumento Mano</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Strumento Zoom</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>SmudgeTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Strumento Sfumino&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Trascina per spingere i colori lungo il tratto.</translation>
    </message>
    <message>
        <source>CropTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Strumento Taglierina&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Traccia un riquadro per scegliere la parte dell&apos;immagine da tenere.</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Strumento Mano&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Trascina per spostare la vista. Un doppio clic sul pulsante adatta l&apos;immagine alla vista.</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Strumento Zoom&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Fai clic per ingrandire, Alt-clic per ridurre, traccia un riquadro per ingrandirlo. Un doppio clic sul pulsante mostra il 100 %.</translation>
    </message>
</context>
</TS>
