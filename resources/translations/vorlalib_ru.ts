<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>CommonText</name>
    <message>
        <source>Load image from file</source>
        <translation>Загрузить изображение из файла</translation>
    </message>
    <message>
        <source>LoadImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Загрузить изображение&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Открывает файл изображения с диска.</translation>
    </message>
    <message>
        <source>Save result image into file</source>
        <translation>Сохранить результат в файл</translation>
    </message>
    <message>
        <source>SaveImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Сохранить изображение&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Сохраняет обработанное изображение в файл.</translation>
    </message>
    <message>
        <source>Print result image on printer</source>
        <translation>Напечатать результат</translation>
    </message>
    <message>
        <source>Print_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Печать&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Печатает обработанное изображение.</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Справка</translation>
    </message>
    <message>
        <source>Help_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Справка&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Открывает руководство пользователя: справку, установленную вместе с программой, а если её нет, учебник в интернете.</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Info_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;О программе&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Показывает название, версию и разработчика программы.</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>Применить результат к изображению</translation>
    </message>
    <message>
        <source>Apply_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Применить&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Записывает результат в изображение основного приложения и закрывает окно.</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>BTN_OPTION_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Настройки&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Задаёт язык, стиль и масштаб интерфейса, размер предпросмотра, начальный масштаб изображения и место вывода подсказок.</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Запустить</translation>
    </message>
    <message>
        <source>Run_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Запустить&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Обрабатывает всё изображение с текущими настройками. Предпросмотр показывает только область внутри рамки предпросмотра.</translation>
    </message>
    <message>
        <source>Cancel the result</source>
        <translation>Отменить результат</translation>
    </message>
    <message>
        <source>Cancel_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Отмена&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Отбрасывает результат и закрывает окно, не изменяя изображение.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Отменить&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Отменяет последний мазок кисти.</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Повторить</translation>
    </message>
    <message>
        <source>BTN_REDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Повторить&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Возвращает последний отменённый мазок кисти.</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <translation>Пакетная обработка</translation>
    </message>
    <message>
        <source>BTN_BATCH_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Пакетная обработка&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Обрабатывает серию файлов изображений с одинаковыми настройками.</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>Поделиться</translation>
    </message>
    <message>
        <source>BTN_SHARE_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Поделиться&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Позволяет поделиться результатом.</translation>
    </message>
</context>
<context>
    <name>ErrorNN</name>
    <message>
        <source>ERROR</source>
        <translation>ОШИБКА</translation>
    </message>
    <message>
        <source>Probably, one of the third - party programs interferes with the operation of the neural network.</source>
        <translation>Вероятно, одна из сторонних программ мешает работе нейронной сети.</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>&amp;Запустить</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>&amp;справка...</translation>
    </message>
    <message>
        <source>VORLA web-site</source>
        <translation>Веб-сайт VORLA</translation>
    </message>
    <message>
        <source>About VORLA</source>
        <translation>О программе VORLA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>Настройки...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выйти из</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>Домашняя страница %1...</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Import profile</source>
        <translation>Импорт профиля</translation>
    </message>
    <message>
        <source>Incompatible profile color space</source>
        <translation>Несовместимое цветовое пространство профиля</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>Авто</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>Attention</source>
        <translation>Внимание</translation>
    </message>
    <message>
        <source>&amp;Don't apply</source>
        <translation>&amp;Не применять</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>&amp;Применить</translation>
    </message>
    <message>
        <source>Do you want to apply the changes?</source>
        <translation>Применить изменения?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes to %1?</source>
        <translation>Применить изменения к %1?</translation>
    </message>
    <message>
        <source>&amp;Don't save</source>
        <translation>&amp;Не сохранять</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <source>Do you want to save the changes?</source>
        <translation>Сохранить изменения?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>Сохранить изменения в %1?</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>ModernDarkShadow</source>
        <translation>Тёмный</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>Светлый</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>Серый</translation>
    </message>
</context>
<context>
    <name>Vorla::GPU::GPUWidget</name>
    <message>
        <source>
Please send us the log file &quot;VORLA.log&quot; to %1
</source>
        <translation>
Пожалуйста, отправьте нам файл журнала &quot;VORLA.log&quot; по адресу %1
</translation>
    </message>
    <message>
        <source>Videocard &lt;%1&gt; not supported required caps:
</source>
        <translation>Видеокарта &lt;%1&gt; не поддерживает необходимые возможности:
</translation>
    </message>
    <message>
        <source> Too small texture size: %1x%1
</source>
        <translation> Слишком малый размер текстур: %1x%1
</translation>
    </message>
    <message>
        <source> Not enough blend stages: %1
</source>
        <translation> Недостаточно текстурных блоков: %1
</translation>
    </message>
    <message>
        <source> Not supported texture format: %1
</source>
        <translation> Формат текстур не поддерживается: %1
</translation>
    </message>
    <message>
        <source>No graphic 3d accelerator has been found.
</source>
        <translation>3D-ускоритель не найден.
</translation>
    </message>
</context>
<context>
    <name>WarningDlgClass</name>
    <message>
        <source>WarningDlg</source>
        <translation>Предупреждение</translation>
    </message>
    <message>
        <source>Question, Warning or Message</source>
        <translation>Вопрос, предупреждение или сообщение</translation>
    </message>
</context>
<context>
    <name>ImageWindow</name>
    <message>
        <source>After</source>
        <translation>После</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>До</translation>
    </message>
</context>
<context>
    <name>ColorDialog</name>
    <message>
        <source>Select Color</source>
        <translation>Выбор цвета</translation>
    </message>
</context>
<context>
    <name>EvalProgressBar</name>
    <message>
        <source>Cancel</source>
        <comment>progress bar button</comment>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>progress bar button</comment>
        <translation>Стоп</translation>
    </message>
</context>
<context>
    <name>SplitPanel</name>
    <message>
        <source>To set a tab mode or anything split mode</source>
        <translation>Выбрать вкладки или разделённый вид</translation>
    </message>
    <message>
        <source>To swap views in split mode</source>
        <translation>Поменять местами части разделённого вида</translation>
    </message>
    <message>
        <source>To set a color of view background</source>
        <translation>Выбрать цвет фона просмотра</translation>
    </message>
</context>
<context>
    <name>Vorla::DataView::Navigator</name>
    <message>
        <source>Fit image</source>
        <translation>Вписать</translation>
    </message>
    <message>
        <source>Increase Scale</source>
        <translation>Увеличить масштаб</translation>
    </message>
    <message>
        <source>NAVIGATOR_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Навигатор&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Показывает всё изображение; рамка отмечает видимую часть. Щелчок центрирует вид, перетаскивание рамки сдвигает его.</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Навигатор</translation>
    </message>
    <message>
        <source>Reduce Scale</source>
        <translation>Уменьшить масштаб</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>Масштаб</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Interface Scale</source>
        <translation>Масштаб интерфейса</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>Тема интерфейса</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>Начальный масштаб изображения</translation>
    </message>
    <message>
        <source>Fit to view</source>
        <translation>Вписать в окно</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>Недавние файлы</translation>
    </message>
    <message>
        <source>Preview window size (pixels)</source>
        <translation>Размер окна предпросмотра (пикселей)</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>Подсказки</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>Закрепить панель управления</translation>
    </message>
    <message>
        <source>Old Algorithm</source>
        <translation>Старый алгоритм</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>Под панелью настроек</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>Под окном изображения</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>Скрыть</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>По умолчанию</translation>
    </message>
</context>
<context>
    <name>Brushes</name>
    <message>
        <source>Brush size, px</source>
        <translation>Размер кисти, пикс.</translation>
    </message>
    <message>
        <source>BRUSH_SIZE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Размер кисти&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Диаметр кисти в пикселях изображения.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>Common</comment>
        <translation>Жёсткость, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Жёсткость&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Насколько далеко от центра кисть сохраняет полное действие, прежде чем оно ослабевает к краю. Малые значения дают мягкий край.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>Common</comment>
        <translation>Сила, %</translation>
    </message>
    <message>
        <source>All_HINT_Strength</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Сила&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Насколько сильно кисть действует там, где она рисует.</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>HistoryBrush</comment>
        <translation>Жёсткость, %</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>HistoryBrush</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Жёсткость&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Насколько далеко от центра кисть истории восстанавливает полностью, прежде чем действие ослабевает к краю. Малые значения дают мягкий край.</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Сила&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Какую долю прежнего состояния возвращает каждый мазок.</translation>
    </message>
    <message>
        <source>Restore Original</source>
        <translation>Восстановить оригинал</translation>
    </message>
    <message>
        <source>RESTORE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Восстановить оригинал&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Включено: кисть возвращает нефильтрованное изображение. Выключено: возвращает результат фильтра и убирает другую работу кистей.</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>SmudgeTool</comment>
        <translation>Сила, %</translation>
    </message>
    <message>
        <source>SmudgeTool_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Сила&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Какую долю захваченного цвета кисть сохраняет на каждом шаге: чем больше значение, тем дальше цвет тянется вдоль мазка.</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Smudge Tool</source>
        <translation>Палец</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>Рамка</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>Рука</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>Масштаб</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>SmudgeTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Палец&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Перетаскивайте, чтобы размазать цвета вдоль мазка.</translation>
    </message>
    <message>
        <source>CropTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Рамка&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Нарисуйте рамку, чтобы выбрать оставляемую часть изображения.</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Рука&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Перетаскивайте, чтобы сдвинуть вид. Двойной щелчок по кнопке вписывает изображение в окно.</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Масштаб&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;Щелчок увеличивает, щелчок с Alt уменьшает, рамка увеличивает выделенную часть. Двойной щелчок по кнопке даёт 100 %.</translation>
    </message>
</context>
</TS>
