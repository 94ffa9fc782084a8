<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en">
<context>
    <name>CommonText</name>
    <message>
        <source>Load image from file</source>
        <translation>Charger une image depuis un fichier</translation>
    </message>
    <message>
        <source>LoadImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Charger une image&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ouvre un fichier image depuis le disque.</translation>
    </message>
    <message>
        <source>Save result image into file</source>
        <translation>Enregistrer l'image résultante dans un fichier</translation>
    </message>
    <message>
        <source>SaveImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Enregistrer l'image&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Enregistre l'image traitée dans un fichier.</translation>
    </message>
    <message>
        <source>Print result image on printer</source>
        <translation>Imprimer l'image résultante</translation>
    </message>
    <message>
        <source>Print_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Imprimer&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Imprime l'image traitée.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Help_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Aide&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ouvre le guide de l'utilisateur : l'aide installée avec le programme ou, à défaut, le didacticiel en ligne.</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>À propos du programme</translation>
    </message>
    <message>
        <source>Info_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;À propos&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Affiche le nom, la version et l'éditeur du programme.</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>Appliquer le résultat à l'image</translation>
    </message>
    <message>
        <source>Apply_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Appliquer&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Écrit le résultat dans l'image de l'application hôte et ferme la fenêtre.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>BTN_OPTION_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Préférences&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Règle la langue, le style et l'échelle de l'interface, la taille de l'aperçu, le zoom initial et l'emplacement des conseils.</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Exécuter</translation>
    </message>
    <message>
        <source>Run_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Exécuter&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Traite toute l'image avec les réglages actuels. L'aperçu ne montre que la zone du cadre d'aperçu.</translation>
    </message>
    <message>
        <source>Cancel the result</source>
        <translation>Abandonner le résultat</translation>
    </message>
    <message>
        <source>Cancel_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Annuler&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Abandonne le résultat et ferme la fenêtre sans modifier l'image.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Annuler&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Annule le dernier coup de pinceau.</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>BTN_REDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Rétablir&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Rétablit le dernier coup de pinceau annulé.</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <translation>Traitement par lots</translation>
    </message>
    <message>
        <source>BTN_BATCH_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Traitement par lots&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Traite une série de fichiers image avec les mêmes réglages.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Partager</translation>
    </message>
    <message>
        <source>BTN_SHARE_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Partager&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Partage l'image résultante.</translation>
    </message>
</context>
<context>
    <name>ErrorNN</name>
    <message>
        <source>ERROR</source>
        <translation>ERREUR</translation>
    </message>
    <message>
        <source>Probably, one of the third - party programs interferes with the operation of the neural network.</source>
        <translation>Un programme tiers perturbe probablement le fonctionnement du réseau neuronal.</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Exécuter</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>&amp;aide...</translation>
    </message>
    <message>
        <source>VORLA web-site</source>
        <translation>Site web de VORLA</translation>
    </message>
    <message>
        <source>About VORLA</source>
        <translation>À propos de VORLA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Préférences...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>Page d'accueil de %1...</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Import profile</source>
        <translation>Importer un profil</translation>
    </message>
    <message>
        <source>Incompatible profile color space</source>
        <translation>Espace colorimétrique du profil incompatible</translation>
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
        <translation>Attention</translation>
    </message>
    <message>
        <source>&amp;Don't apply</source>
        <translation>&amp;Ne pas appliquer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Appliquer</translation>
    </message>
    <message>
        <source>Do you want to apply the changes?</source>
        <translation>Voulez-vous appliquer les modifications ?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes to %1?</source>
        <translation>Voulez-vous appliquer les modifications à %1 ?</translation>
    </message>
    <message>
        <source>&amp;Don't save</source>
        <translation>&amp;Ne pas enregistrer</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <source>Do you want to save the changes?</source>
        <translation>Voulez-vous enregistrer les modifications ?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>Voulez-vous enregistrer les modifications de %1 ?</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>ModernDarkShadow</source>
        <translation>Sombre</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>Clair</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>Gris</translation>
    </message>
</context>
<context>
    <name>Vorla::GPU::GPUWidget</name>
    <message>
        <source>
Please send us the log file &quot;VORLA.log&quot; to %1
</source>
        <translation>
Veuillez nous envoyer le fichier journal &quot;VORLA.log&quot; à %1
</translation>
    </message>
    <message>
        <source>Videocard &lt;%1&gt; not supported required caps:
</source>
        <translation>La carte graphique &lt;%1&gt; n'offre pas les fonctions requises :
</translation>
    </message>
    <message>
        <source> Too small texture size: %1x%1
</source>
        <translation> Taille de texture trop petite : %1x%1
</translation>
    </message>
    <message>
        <source> Not enough blend stages: %1
</source>
        <translation> Pas assez d'unités de texture : %1
</translation>
    </message>
    <message>
        <source> Not supported texture format: %1
</source>
        <translation> Format de texture non pris en charge : %1
</translation>
    </message>
    <message>
        <source>No graphic 3d accelerator has been found.
</source>
        <translation>Aucun accélérateur graphique 3D n'a été trouvé.
</translation>
    </message>
</context>
<context>
    <name>WarningDlgClass</name>
    <message>
        <source>WarningDlg</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Question, Warning or Message</source>
        <translation>Question, avertissement ou message</translation>
    </message>
</context>
<context>
    <name>ImageWindow</name>
    <message>
        <source>After</source>
        <translation>Après</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Avant</translation>
    </message>
</context>
<context>
    <name>ColorDialog</name>
    <message>
        <source>Select Color</source>
        <translation>Choisir une couleur</translation>
    </message>
</context>
<context>
    <name>EvalProgressBar</name>
    <message>
        <source>Cancel</source>
        <comment>progress bar button</comment>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>progress bar button</comment>
        <translation>Arrêter</translation>
    </message>
</context>
<context>
    <name>SplitPanel</name>
    <message>
        <source>To set a tab mode or anything split mode</source>
        <translation>Choisir les onglets ou un mode de vue partagée</translation>
    </message>
    <message>
        <source>To swap views in split mode</source>
        <translation>Intervertir les vues partagées</translation>
    </message>
    <message>
        <source>To set a color of view background</source>
        <translation>Choisir la couleur de fond de la vue</translation>
    </message>
</context>
<context>
    <name>Vorla::DataView::Navigator</name>
    <message>
        <source>Fit image</source>
        <translation>Image entière</translation>
    </message>
    <message>
        <source>Increase Scale</source>
        <translation>Agrandir</translation>
    </message>
    <message>
        <source>NAVIGATOR_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Navigateur&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Montre l’image entière ; le cadre marque la partie visible. Cliquez pour y centrer la vue, faites glisser le cadre pour la déplacer.</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navigateur</translation>
    </message>
    <message>
        <source>Reduce Scale</source>
        <translation>Réduire</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>Échelle</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>Préférences</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Interface Scale</source>
        <translation>Échelle de l'interface</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>Thème de l'interface</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>Échelle initiale de l'image</translation>
    </message>
    <message>
        <source>Fit to view</source>
        <translation>Ajuster à la vue</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Fichiers récents</translation>
    </message>
    <message>
        <source>Preview window size (pixels)</source>
        <translation>Taille de la fenêtre d'aperçu (pixels)</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>Conseils</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>Verrouiller le panneau de commande</translation>
    </message>
    <message>
        <source>Old Algorithm</source>
        <translation>Ancien algorithme</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>Sous le panneau des réglages</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>Sous la fenêtre d'image</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Masquer</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Par défaut</translation>
    </message>
</context>
<context>
    <name>Brushes</name>
    <message>
        <source>Brush size, px</source>
        <translation>Taille du pinceau, px</translation>
    </message>
    <message>
        <source>BRUSH_SIZE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Taille du pinceau&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Le diamètre du pinceau en pixels de l'image.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>Common</comment>
        <translation>Dureté, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Dureté&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Jusqu'où le pinceau garde tout son effet à partir du centre avant de s'estomper vers le bord. Les valeurs basses donnent un bord doux.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>Common</comment>
        <translation>Intensité, %</translation>
    </message>
    <message>
        <source>All_HINT_Strength</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensité&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La force avec laquelle le pinceau agit là où il peint.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>HistoryBrush</comment>
        <translation>Dureté, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>HistoryBrush</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Dureté&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Jusqu'où le pinceau d'historique restaure entièrement à partir du centre avant de s'estomper vers le bord. Les valeurs basses donnent un bord doux.</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensité&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La part de l'état antérieur que chaque trait ramène.</translation>
    </message>
    <message>
        <source>Restore Original</source>
        <translation>Restaurer l'original</translation>
    </message>
    <message>
        <source>RESTORE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Restaurer l'original&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Activé : le pinceau repeint l'image non filtrée. Désactivé : il repeint le résultat du filtre et efface les autres retouches au pinceau.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>SmudgeTool</comment>
        <translation>Intensité, %</translation>
    </message>
    <message>
        <source>SmudgeTool_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensité&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La part de la couleur prélevée que le pinceau conserve à chaque pas : plus la valeur est élevée, plus la couleur est entraînée loin le long du tracé.</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Smudge Tool</source>
        <translation>Outil Doigt</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>Outil Recadrage</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>Outil Main</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Outil Zoom</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>SmudgeTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Outil Doigt&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Faites glisser pour étaler les couleurs le long du trait.</translation>
    </message>
    <message>
        <source>CropTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Outil Recadrage&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Tracez un cadre pour choisir la partie de l&apos;image à conserver.</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Outil Main&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Faites glisser pour déplacer la vue. Un double-clic sur le bouton ajuste l&apos;image à la vue.</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Outil Zoom&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Cliquez pour agrandir, Alt-clic pour réduire, tracez un cadre pour l&apos;agrandir. Un double-clic sur le bouton affiche 100 %.</translation>
    </message>
</context>
</TS>
