<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>Установка</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>Перетащите этот файл в папку Plug-ins программы Photoshop или Photoshop Elements.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>Обработка изображения</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Ошибка загрузки данных изображения из основного приложения</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>Ошибка обработки изображения</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Ошибка сохранения данных изображения в основное приложение</translation>
    </message>
    <message>
        <source>The filter window needs a display.</source>
        <translation>Окну фильтра нужен дисплей.</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>Уровень шума</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>Слабый шум</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>Сильный шум</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>Сильное сжатие с шумом</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>Постобработка</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>Интенсивность краёв</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Резкость</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>Смешать с оригиналом</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>Шум (классический)</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>Ослабление</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Качество</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>Автоматический уровень шума</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>Яркостный шум</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>Уровень шума</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>Уровень сглаживания</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>Цветовой шум</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>Уровень шума</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>Уровень сглаживания</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>Улучшение деталей</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>Микродетали</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>Удаление муара</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>Размытие</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Интенсивность краёв&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Усиливает края и контуры, смягчённые шумоподавлением. Большие значения дают более чёткие края.</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Резкость&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Повышает резкость результата после шумоподавления. Большие значения усиливают резкость; слишком большие возвращают шум.</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Смешать с оригиналом&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Подмешивает исходное изображение к результату.</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Ослабление&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Какая доля очищенного изображения входит в результат. При 100 % результат полностью очищен; меньшие значения подмешивают исходное изображение.</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Качество&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Насколько широко фильтр ищет похожие области. Большие значения очищают тщательнее, но работают дольше.</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Автоматический уровень шума&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Измеряет шум изображения и по нему устанавливает уровни шума.</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Уровень яркостного шума&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Сила удаляемого яркостного шума. Увеличивайте, пока не исчезнет зерно.</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Сглаживание яркостного шума&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Насколько сильно сглаживаются области против яркостного шума. Большие значения сглаживают сильнее, но могут стереть мелкие детали.</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Уровень цветового шума&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Сила удаляемого цветового шума. Увеличивайте, пока не исчезнут цветные пятна.</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Сглаживание цветового шума&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Насколько сильно сглаживаются цвета против цветового шума. Большие значения дают более чистые цвета, но цвета могут растекаться по краям.</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Микродетали&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Сохраняет тонкую текстуру, например кожу, листву или ткань. Большие значения сохраняют больше мелких деталей.</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Удаление муара&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Удаляет растр и муар отсканированных печатных изображений перед шумоподавлением. Размытие задаёт, насколько сильно сглаживается растр.</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Гистограмма&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Показывает силу шума изображения: серая область — яркостный шум, красная — цветовой шум. Чем дальше вправо доходит кривая, тем сильнее шум.</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>Импорт пресетов</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>Экспорт пресетов</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Импорт пресетов&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Загружает пресеты из файла и добавляет их в список.</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Экспорт пресетов&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Записывает ваши пресеты в файл.</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Окно изображения&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Показывает изображение до обработки (вкладка До) и после неё (вкладка После). Инструменты слева работают с ним.</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>Пресеты</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Пресеты&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Выберите пресет: его настройки заменят настройки панели.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Сохранить пресет&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Сохраняет текущие настройки как ваш пресет.</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Удалить пресет&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Удаляет выбранный пресет пользователя из списка.</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Сбросить&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Возвращает настройки выбранного пресета.</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>Ошибка загрузки данных изображения из основного приложения</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Наведите указатель на элемент управления, чтобы прочитать здесь, что он делает. Рамка просмотра на вкладке До показывает отфильтрованное изображение; Запуск обрабатывает всё изображение, OK применяет результат.</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>Перезаписать этот пресет?</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>Удалить этот пресет?</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>Имя пресета не может содержать «{;}», «{=}» или «;version=1.0;».</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>Все нумерованные копии этого имени уже заняты. Введите другое имя.</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>Рамка просмотра</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Рамка просмотра&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Перетащите рамку по изображению До, чтобы выбрать часть, показанную с фильтром; двойной щелчок в другом месте переносит её туда.</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>Волшебное размытие</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Волшебное размытие&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Рисуйте по результату, чтобы сгладить оставшийся шум.</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>Архивная кисть</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Архивная кисть&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Рисуйте по результату, чтобы вернуть исходное изображение или чистый результат фильтра.</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>Уведомления</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Уведомления&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Новости VORLA. Кнопка светится, пока есть непрочитанные новости; нажмите её, чтобы открыть список.</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>Изменения, сделанные кистями, будут потеряны. Продолжить?</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>Прервать обработку изображения?</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Предупреждение</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>Ошибка сохранения данных изображения в основное приложение</translation>
    </message>
</context>
</TS>
