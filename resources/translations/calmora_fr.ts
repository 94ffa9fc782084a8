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
    <message>
        <source>The filter window needs a display.</source>
        <translation>La fenêtre du filtre nécessite un écran.</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>Niveau de bruit</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>Bruit faible</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>Bruit fort</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>Forte compression avec bruit</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>Post-traitement</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>Intensité des contours</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Netteté</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>Mélanger avec l&apos;original</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>Bruit (classique)</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>Fondu</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualité</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>Niveaux de bruit automatiques</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>Bruit de luminance</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>Niveau de bruit</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>Niveau de lissage</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>Bruit de couleur</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>Niveau de bruit</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>Niveau de lissage</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Améliorer les détails</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>Microdétails</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>Supprimer le moiré</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>Flou</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensité des contours&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Renforce les bords et les contours adoucis par la réduction du bruit. Des valeurs plus élevées donnent des bords plus nets.</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Netteté&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Accentue la netteté du résultat après la réduction du bruit. Des valeurs plus élevées accentuent davantage ; trop fait revenir le bruit.</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Mélanger avec l&apos;original&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Remélange l&apos;image d&apos;origine dans le résultat.</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Fondu&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La part de l&apos;image débruitée dans le résultat. À 100 % le résultat est entièrement débruité ; des valeurs plus faibles remélangent l&apos;image d&apos;origine.</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Qualité&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;L&apos;étendue de la recherche de zones semblables. Des valeurs plus élevées nettoient mieux mais prennent plus de temps.</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Niveaux de bruit automatiques&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mesure le bruit de l&apos;image et règle les niveaux de bruit en conséquence.</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Niveau de bruit de luminance&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La force du bruit de luminosité à supprimer. Augmentez-la jusqu&apos;à ce que le grain disparaisse.</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Lissage de luminance&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;L&apos;intensité du lissage des zones contre le bruit de luminosité. Des valeurs plus élevées lissent davantage mais peuvent effacer les détails fins.</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Niveau de bruit de couleur&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La force du bruit de couleur à supprimer. Augmentez-la jusqu&apos;à ce que les taches colorées disparaissent.</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Lissage des couleurs&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;L&apos;intensité du lissage des couleurs contre le bruit de couleur. Des valeurs plus élevées donnent des couleurs plus propres mais peuvent faire baver les couleurs sur les bords.</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Microdétails&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Préserve les textures fines comme la peau, le feuillage ou le tissu. Des valeurs plus élevées gardent plus de petits détails.</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Supprimer le moiré&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Supprime la trame et le moiré des images imprimées numérisées avant la réduction du bruit. Le flou règle la force du lissage de la trame.</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Histogramme&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Montre la force du bruit de l&apos;image : la zone grise est le bruit de luminance, la zone rouge le bruit de couleur. Plus une courbe s&apos;étend vers la droite, plus le bruit est fort.</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>Importer des préréglages</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>Exporter des préréglages</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Importer des préréglages&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Lit des préréglages dans un fichier et les ajoute à la liste.</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Exporter des préréglages&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Enregistre vos propres préréglages dans un fichier.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Fenêtre d&apos;image&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Affiche l&apos;image avant le traitement (onglet Avant) et après (onglet Après). Les outils de gauche agissent sur elle.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Préréglages</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Préréglages&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Choisissez un préréglage : ses réglages remplacent ceux du panneau.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Enregistrer le préréglage&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Enregistre les réglages actuels comme préréglage personnel.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Supprimer le préréglage&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Retire de la liste le préréglage personnel sélectionné.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Réinitialiser</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Réinitialiser&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Rétablit les réglages du préréglage sélectionné.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Erreur lors du chargement des données d&apos;image depuis l&apos;application hôte</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Placez le pointeur sur une commande pour lire ici ce qu&apos;elle fait. Le cadre d&apos;aperçu de l&apos;onglet Avant montre l&apos;image filtrée ; Exécuter traite toute l&apos;image et OK applique le résultat.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>Remplacer ce préréglage ?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>Supprimer ce préréglage ?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>Le nom d’un préréglage ne peut pas contenir « {;} », « {=} » ni « ;version=1.0; ».</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>Toutes les copies numérotées de ce nom sont déjà prises. Veuillez saisir un autre nom.</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>Cadre d&apos;aperçu</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Cadre d&apos;aperçu&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Faites glisser le cadre sur l&apos;image Avant pour choisir la partie montrée filtrée ; un double-clic ailleurs l&apos;y déplace.</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>Flou magique</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Flou magique&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Peignez sur le résultat pour lisser le bruit qui y reste.</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>Pinceau d&apos;historique</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Pinceau d&apos;historique&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Peignez sur le résultat pour retrouver l&apos;image d&apos;origine, ou le résultat brut du filtre.</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Notifications&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Les actualités de VORLA. Le bouton s’illumine tant qu’il reste des actualités non lues ; cliquez dessus pour ouvrir la liste.</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>Les modifications faites au pinceau seront perdues. Continuer ?</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>Interrompre le traitement de l&apos;image ?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Erreur lors de l&apos;enregistrement des données d&apos;image dans l&apos;application hôte</translation>
    </message>
</context>
</TS>
