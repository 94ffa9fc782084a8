<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>CommonText</name>
    <message>
        <source>Load image from file</source>
        <translation>Carregar imagem de arquivo</translation>
    </message>
    <message>
        <source>LoadImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Carregar imagem&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Abre um arquivo de imagem do disco.</translation>
    </message>
    <message>
        <source>Save result image into file</source>
        <translation>Salvar a imagem resultante em arquivo</translation>
    </message>
    <message>
        <source>SaveImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Salvar imagem&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Salva a imagem processada em um arquivo.</translation>
    </message>
    <message>
        <source>Print result image on printer</source>
        <translation>Imprimir a imagem resultante</translation>
    </message>
    <message>
        <source>Print_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Imprimir&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Imprime a imagem processada.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>Help_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ajuda&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Abre o guia do usuário: a ajuda instalada com o programa ou, na falta dela, o tutorial on-line.</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>Sobre o programa</translation>
    </message>
    <message>
        <source>Info_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Sobre&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mostra o nome, a versão e o fabricante do programa.</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>Aplicar o resultado à imagem</translation>
    </message>
    <message>
        <source>Apply_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Aplicar&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Grava o resultado na imagem do aplicativo hospedeiro e fecha a janela.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Preferências</translation>
    </message>
    <message>
        <source>BTN_OPTION_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Preferências&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Define o idioma, o estilo e a escala da interface, o tamanho da pré-visualização, o zoom inicial e onde as dicas aparecem.</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Executar</translation>
    </message>
    <message>
        <source>Run_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Executar&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Processa a imagem inteira com as configurações atuais. A pré-visualização mostra apenas a área dentro do quadro de pré-visualização.</translation>
    </message>
    <message>
        <source>Cancel the result</source>
        <translation>Descartar o resultado</translation>
    </message>
    <message>
        <source>Cancel_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Cancelar&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Descarta o resultado e fecha a janela sem alterar a imagem.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Desfazer</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Desfazer&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Desfaz a última pincelada.</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Refazer</translation>
    </message>
    <message>
        <source>BTN_REDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Refazer&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Refaz a última pincelada desfeita.</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <translation>Processamento em lote</translation>
    </message>
    <message>
        <source>BTN_BATCH_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Processamento em lote&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Processa uma série de arquivos de imagem com as mesmas configurações.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Compartilhar</translation>
    </message>
    <message>
        <source>BTN_SHARE_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Compartilhar&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Compartilha a imagem resultante.</translation>
    </message>
</context>
<context>
    <name>ErrorNN</name>
    <message>
        <source>ERROR</source>
        <translation>ERRO</translation>
    </message>
    <message>
        <source>Probably, one of the third - party programs interferes with the operation of the neural network.</source>
        <translation>Provavelmente um programa de terceiros está interferindo no funcionamento da rede neural.</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>Aplicar</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Executar</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Aj&amp;uda</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>aj&amp;uda...</translation>
    </message>
    <message>
        <source>VORLA web-site</source>
        <translation>Site da VORLA</translation>
    </message>
    <message>
        <source>About VORLA</source>
        <translation>Sobre o VORLA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Preferências...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Sair do</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>Página inicial do %1...</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Import profile</source>
        <translation>Importar perfil</translation>
    </message>
    <message>
        <source>Incompatible profile color space</source>
        <translation>Espaço de cor do perfil incompatível</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>Automático</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>Attention</source>
        <translation>Atenção</translation>
    </message>
    <message>
        <source>&amp;Don't apply</source>
        <translation>&amp;Não aplicar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Aplicar</translation>
    </message>
    <message>
        <source>Do you want to apply the changes?</source>
        <translation>Deseja aplicar as alterações?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes to %1?</source>
        <translation>Deseja aplicar as alterações a %1?</translation>
    </message>
    <message>
        <source>&amp;Don't save</source>
        <translation>&amp;Não salvar</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Salvar</translation>
    </message>
    <message>
        <source>Do you want to save the changes?</source>
        <translation>Deseja salvar as alterações?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>Deseja salvar as alterações em %1?</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>ModernDarkShadow</source>
        <translation>Escuro</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>Claro</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>Cinza</translation>
    </message>
</context>
<context>
    <name>Vorla::GPU::GPUWidget</name>
    <message>
        <source>
Please send us the log file &quot;VORLA.log&quot; to %1
</source>
        <translation>
Envie-nos o arquivo de registro &quot;VORLA.log&quot; para %1
</translation>
    </message>
    <message>
        <source>Videocard &lt;%1&gt; not supported required caps:
</source>
        <translation>A placa de vídeo &lt;%1&gt; não oferece os recursos necessários:
</translation>
    </message>
    <message>
        <source> Too small texture size: %1x%1
</source>
        <translation> Tamanho de textura muito pequeno: %1x%1
</translation>
    </message>
    <message>
        <source> Not enough blend stages: %1
</source>
        <translation> Unidades de textura insuficientes: %1
</translation>
    </message>
    <message>
        <source> Not supported texture format: %1
</source>
        <translation> Formato de textura não suportado: %1
</translation>
    </message>
    <message>
        <source>No graphic 3d accelerator has been found.
</source>
        <translation>Nenhum acelerador gráfico 3D foi encontrado.
</translation>
    </message>
</context>
<context>
    <name>WarningDlgClass</name>
    <message>
        <source>WarningDlg</source>
        <translation>Aviso</translation>
    </message>
    <message>
        <source>Question, Warning or Message</source>
        <translation>Pergunta, aviso ou mensagem</translation>
    </message>
</context>
<context>
    <name>ImageWindow</name>
    <message>
        <source>After</source>
        <translation>Depois</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>Antes</translation>
    </message>
</context>
<context>
    <name>ColorDialog</name>
    <message>
        <source>Select Color</source>
        <translation>Selecionar cor</translation>
    </message>
</context>
<context>
    <name>EvalProgressBar</name>
    <message>
        <source>Cancel</source>
        <comment>progress bar button</comment>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>progress bar button</comment>
        <translation>Parar</translation>
    </message>
</context>
<context>
    <name>SplitPanel</name>
    <message>
        <source>To set a tab mode or anything split mode</source>
        <translation>Escolher abas ou um modo de vista dividida</translation>
    </message>
    <message>
        <source>To swap views in split mode</source>
        <translation>Trocar as vistas divididas</translation>
    </message>
    <message>
        <source>To set a color of view background</source>
        <translation>Escolher a cor de fundo da vista</translation>
    </message>
</context>
<context>
    <name>Vorla::DataView::Navigator</name>
    <message>
        <source>Fit image</source>
        <translation>Ajustar imagem</translation>
    </message>
    <message>
        <source>Increase Scale</source>
        <translation>Aumentar escala</translation>
    </message>
    <message>
        <source>NAVIGATOR_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Navegador&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mostra a imagem inteira; a moldura marca a parte visível. Clique para centrar a vista aí e arraste a moldura para a mover.</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navegador</translation>
    </message>
    <message>
        <source>Reduce Scale</source>
        <translation>Reduzir escala</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>Escala</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>Preferências</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Interface Scale</source>
        <translation>Escala da interface</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>Tema da interface</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>Escala inicial da imagem</translation>
    </message>
    <message>
        <source>Fit to view</source>
        <translation>Ajustar à visualização</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Arquivos recentes</translation>
    </message>
    <message>
        <source>Preview window size (pixels)</source>
        <translation>Tamanho da janela de pré-visualização (pixels)</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>Dicas</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>Bloquear o painel de controle</translation>
    </message>
    <message>
        <source>Old Algorithm</source>
        <translation>Algoritmo antigo</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>Sob o painel de configurações</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>Sob a janela da imagem</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Ocultar</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Padrão</translation>
    </message>
</context>
<context>
    <name>Brushes</name>
    <message>
        <source>Brush size, px</source>
        <translation>Tamanho do pincel, px</translation>
    </message>
    <message>
        <source>BRUSH_SIZE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Tamanho do pincel&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;O diâmetro do pincel em pixels da imagem.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>Common</comment>
        <translation>Dureza, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Dureza&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Até onde o pincel mantém todo o seu efeito a partir do centro antes de se desvanecer em direção à borda. Valores baixos dão uma borda suave.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>Common</comment>
        <translation>Intensidade, %</translation>
    </message>
    <message>
        <source>All_HINT_Strength</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensidade&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Com que força o pincel atua onde pinta.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>HistoryBrush</comment>
        <translation>Dureza, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>HistoryBrush</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Dureza&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Até onde o pincel de histórico restaura totalmente a partir do centro antes de se desvanecer em direção à borda. Valores baixos dão uma borda suave.</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensidade&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto do estado anterior cada traço traz de volta.</translation>
    </message>
    <message>
        <source>Restore Original</source>
        <translation>Restaurar original</translation>
    </message>
    <message>
        <source>RESTORE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Restaurar original&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Ligado: o pincel repinta a imagem não filtrada. Desligado: repinta o resultado do filtro e remove outros retoques de pincel.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>SmudgeTool</comment>
        <translation>Intensidade, %</translation>
    </message>
    <message>
        <source>SmudgeTool_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensidade&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto da cor recolhida o pincel mantém em cada passo: valores altos arrastam a cor mais longe ao longo do traço.</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Smudge Tool</source>
        <translation>Ferramenta Borrar</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>Ferramenta Cortar</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>Ferramenta Mão</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Ferramenta Zoom</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>SmudgeTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ferramenta Borrar&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Arraste para espalhar as cores ao longo do traço.</translation>
    </message>
    <message>
        <source>CropTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ferramenta Cortar&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Desenhe uma moldura para escolher a parte da imagem a manter.</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ferramenta Mão&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Arraste para mover a visualização. Um clique duplo no botão ajusta a imagem à visualização.</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ferramenta Zoom&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Clique para ampliar, Alt-clique para reduzir, desenhe uma moldura para ampliá-la. Um clique duplo no botão mostra 100 %.</translation>
    </message>
</context>
</TS>
