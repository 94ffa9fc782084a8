<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Instalação</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Arraste este arquivo para a pasta Plug-ins do Photoshop ou do Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Processando imagem</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Erro ao carregar os dados da imagem do aplicativo hospedeiro</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Erro ao processar a imagem</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Erro ao salvar os dados da imagem no aplicativo hospedeiro</translation>
    </message>
    <message>
        <source>The filter window needs a display.</source>
        <translation>A janela do filtro precisa de uma tela.</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>Nível de ruído</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>Ruído fraco</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>Ruído forte</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>Compressão forte com ruído</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>Pós-processamento</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>Intensidade das bordas</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Nitidez</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>Misturar com o original</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>Ruído (clássico)</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>Atenuar</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualidade</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>Níveis de ruído automáticos</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>Ruído de luminância</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>Nível de ruído</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>Nível de suavização</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>Ruído de cor</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>Nível de ruído</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>Nível de suavização</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Melhorar detalhes</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>Microdetalhes</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>Remover moiré</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>Desfoque</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensidade das bordas&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Reforça as bordas e os contornos suavizados pela redução de ruído. Valores mais altos dão bordas mais nítidas.</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Nitidez&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Aumenta a nitidez do resultado após a redução de ruído. Valores mais altos aumentam mais; em excesso o ruído volta.</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Misturar com o original&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Volta a misturar a imagem original no resultado.</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Atenuar&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto da imagem sem ruído entra no resultado. Com 100 % o resultado fica totalmente sem ruído; valores menores voltam a misturar a imagem original.</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Qualidade&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;A amplitude com que o filtro procura áreas semelhantes. Valores mais altos limpam melhor, mas demoram mais.</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Níveis de ruído automáticos&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mede o ruído da imagem e ajusta os níveis de ruído a partir dele.</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Nível de ruído de luminância&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;A intensidade do ruído de luminosidade a remover. Aumente até o grão desaparecer.</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Suavização de luminância&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto as áreas são suavizadas contra o ruído de luminosidade. Valores mais altos suavizam mais, mas podem perder detalhes finos.</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Nível de ruído de cor&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;A intensidade do ruído de cor a remover. Aumente até as manchas coloridas desaparecerem.</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Suavização de cor&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quanto as cores são suavizadas contra o ruído de cor. Valores mais altos dão cores mais limpas, mas podem fazer as cores escorrer nas bordas.</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Microdetalhes&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Preserva texturas finas como pele, folhagem ou tecido. Valores mais altos preservam mais detalhes pequenos.</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Remover moiré&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Remove a retícula e o moiré de imagens impressas digitalizadas antes da redução de ruído. Desfoque define quanto a retícula é suavizada.</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Histograma&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mostra a intensidade do ruído da imagem: a área cinza é o ruído de luminância, a área vermelha o ruído de cor. Quanto mais à direita uma curva chega, mais forte é o ruído.</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>Importar predefinições</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>Exportar predefinições</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Importar predefinições&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Lê predefinições de um arquivo e as adiciona à lista.</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Exportar predefinições&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Grava as suas próprias predefinições em um arquivo.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Janela da imagem&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mostra a imagem antes do processamento (aba Antes) e depois (aba Depois). As ferramentas à esquerda atuam sobre ela.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Predefinições</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Predefinições&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Escolha uma predefinição: as suas configurações substituem as do painel.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Salvar</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Salvar predefinição&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Salva as configurações atuais como uma predefinição sua.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Excluir predefinição&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Remove da lista a predefinição sua selecionada.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Redefinir</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Redefinir&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Restaura as configurações da predefinição selecionada.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Erro ao carregar os dados da imagem do aplicativo hospedeiro</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Passe o ponteiro sobre um controle para ler aqui o que ele faz. A caixa de pré-visualização na aba Antes mostra a imagem filtrada; Executar processa a imagem inteira e OK aplica o resultado.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Atenção</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>Substituir esta predefinição?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>Excluir esta predefinição?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>O nome de uma predefinição não pode conter &quot;{;}&quot;, &quot;{=}&quot; ou &quot;;version=1.0;&quot;.</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>Todas as cópias numeradas deste nome já existem. Digite outro nome.</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>Caixa de pré-visualização</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Caixa de pré-visualização&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Arraste a caixa sobre a imagem Antes para escolher a parte mostrada filtrada; um clique duplo em outro lugar a leva para lá.</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>Desfoque mágico</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Desfoque mágico&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Pinte sobre o resultado para suavizar o ruído que restou.</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>Pincel de histórico</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Pincel de histórico&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Pinte sobre o resultado para recuperar a imagem original ou o resultado puro do filtro.</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>Notificações</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Notificações&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Novidades da VORLA. O botão acende enquanto houver novidades não lidas; clique nele para abrir a lista.</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>As alterações feitas com os pincéis serão perdidas. Continuar?</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>Interromper o processamento da imagem?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Aviso</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Erro ao salvar os dados da imagem no aplicativo hospedeiro</translation>
    </message>
</context>
</TS>
