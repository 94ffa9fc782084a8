<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Instalación</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Arrastre este archivo a la carpeta Plug-ins de Photoshop o Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Procesando imagen</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Error al cargar los datos de imagen desde la aplicación anfitriona</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Error al procesar la imagen</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Error al guardar los datos de imagen en la aplicación anfitriona</translation>
    </message>
    <message>
        <source>The filter window needs a display.</source>
        <translation>La ventana del filtro necesita una pantalla.</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>Nivel de ruido</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>Ruido débil</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>Ruido fuerte</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>Compresión fuerte con ruido</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>Posprocesado</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>Intensidad de bordes</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Nitidez</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>Mezclar con el original</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>Ruido (clásico)</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>Atenuar</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Calidad</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>Niveles de ruido automáticos</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>Ruido de luminancia</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>Nivel de ruido</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>Nivel de suavizado</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>Ruido de color</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>Nivel de ruido</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>Nivel de suavizado</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Mejorar detalles</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>Microdetalle</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>Eliminar muaré</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>Desenfoque</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Intensidad de bordes&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Refuerza los bordes y contornos suavizados por la reducción de ruido. Los valores altos dan bordes más nítidos.</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Nitidez&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Enfoca el resultado tras la reducción de ruido. Los valores altos enfocan más; en exceso el ruido vuelve.</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Mezclar con el original&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Vuelve a mezclar la imagen original en el resultado.</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Atenuar&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Cuánto de la imagen sin ruido entra en el resultado. Con 100 % el resultado queda totalmente sin ruido; los valores menores vuelven a mezclar la imagen original.</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calidad&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La amplitud con que el filtro busca zonas parecidas. Los valores altos limpian mejor pero tardan más.</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Niveles de ruido automáticos&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Mide el ruido de la imagen y ajusta los niveles de ruido según él.</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Nivel de ruido de luminancia&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La intensidad del ruido de luminosidad que se elimina. Súbala hasta que desaparezca el grano.</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Suavizado de luminancia&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Cuánto se suavizan las zonas contra el ruido de luminosidad. Los valores altos suavizan más pero pueden perder detalle fino.</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Nivel de ruido de color&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;La intensidad del ruido de color que se elimina. Súbala hasta que desaparezcan las manchas de color.</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Suavizado de color&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Cuánto se suavizan los colores contra el ruido de color. Los valores altos dan colores más limpios pero pueden correr los colores en los bordes.</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Microdetalle&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Conserva texturas finas como piel, follaje o tela. Los valores altos conservan más detalle pequeño.</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Eliminar muaré&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Elimina la trama y el muaré de las imágenes impresas escaneadas antes de la reducción de ruido. Desenfoque fija cuánto se suaviza la trama.</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Histograma&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Muestra la intensidad del ruido de la imagen: el área gris es el ruido de luminancia, el área roja el ruido de color. Cuanto más a la derecha llega una curva, más fuerte es el ruido.</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>Importar ajustes preestablecidos</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>Exportar ajustes preestablecidos</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Importar ajustes preestablecidos&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Lee ajustes de un archivo y los añade a la lista.</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Exportar ajustes preestablecidos&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Guarda sus propios ajustes en un archivo.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ventana de imagen&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Muestra la imagen antes del proceso (pestaña Antes) y después (pestaña Después). Las herramientas de la izquierda actúan sobre ella.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Ajustes preestablecidos</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ajustes preestablecidos&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Elija un ajuste: sus valores sustituyen a los del panel.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Guardar ajuste&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Guarda los valores actuales como un ajuste propio.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Eliminar ajuste&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Quita de la lista el ajuste propio seleccionado.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Restablecer</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Restablecer&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Devuelve los valores del ajuste seleccionado.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Error al cargar los datos de imagen desde la aplicación anfitriona</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Sitúe el puntero sobre un control para leer aquí lo que hace. El marco de vista previa de la pestaña Antes muestra la imagen filtrada; Ejecutar procesa toda la imagen y Aceptar aplica el resultado.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Atención</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>¿Sobrescribir este ajuste preestablecido?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>¿Eliminar este ajuste preestablecido?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>El nombre de un ajuste preestablecido no puede contener «{;}», «{=}» ni «;version=1.0;».</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>Todas las copias numeradas de este nombre ya existen. Introduzca otro nombre.</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>Marco de vista previa</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Marco de vista previa&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Arrastre el marco sobre la imagen Antes para elegir la parte que se muestra filtrada; un doble clic en otro lugar lo lleva allí.</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>Desenfoque mágico</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Desenfoque mágico&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Pinte sobre el resultado para suavizar el ruido que queda.</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>Pincel de historia</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Pincel de historia&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Pinte sobre el resultado para recuperar la imagen original o el resultado del filtro sin retoques.</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>Notificaciones</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Notificaciones&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Noticias de VORLA. El botón se ilumina mientras haya noticias sin leer; haga clic en él para abrir la lista.</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>Los cambios hechos con los pinceles se perderán. ¿Continuar?</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>¿Interrumpir el procesamiento de la imagen?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Error al guardar los datos de imagen en la aplicación anfitriona</translation>
    </message>
</context>
</TS>
