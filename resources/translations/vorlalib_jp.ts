<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>CommonText</name>
    <message>
        <source>Load image from file</source>
        <translation>ファイルから画像を読み込む</translation>
    </message>
    <message>
        <source>LoadImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;画像を開く&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ディスクから画像ファイルを開きます。</translation>
    </message>
    <message>
        <source>Save result image into file</source>
        <translation>結果画像をファイルに保存</translation>
    </message>
    <message>
        <source>SaveImage_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;画像を保存&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;処理した画像をファイルに保存します。</translation>
    </message>
    <message>
        <source>Print result image on printer</source>
        <translation>結果画像を印刷</translation>
    </message>
    <message>
        <source>Print_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;印刷&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;処理した画像を印刷します。</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Help_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;ヘルプ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ユーザーガイドを開きます。プログラムと一緒にインストールされたヘルプがない場合は、オンラインのチュートリアルを開きます。</translation>
    </message>
    <message>
        <source>About the program</source>
        <translation>このプログラムについて</translation>
    </message>
    <message>
        <source>Info_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;バージョン情報&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;プログラムの名前、バージョン、開発元を表示します。</translation>
    </message>
    <message>
        <source>Apply the result to the image</source>
        <translation>結果を画像に適用</translation>
    </message>
    <message>
        <source>Apply_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;適用&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;結果をホストアプリケーションの画像に書き込み、ウィンドウを閉じます。</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <source>BTN_OPTION_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;環境設定&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;インターフェースの言語、スタイル、拡大率、プレビューのサイズ、最初のズーム、ヒントの表示場所を設定します。</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>実行</translation>
    </message>
    <message>
        <source>Run_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;実行&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;現在の設定で画像全体を処理します。プレビューにはプレビュー枠内の部分だけが表示されます。</translation>
    </message>
    <message>
        <source>Cancel the result</source>
        <translation>結果を破棄</translation>
    </message>
    <message>
        <source>Cancel_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;キャンセル&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;結果を破棄し、画像を変更せずにウィンドウを閉じます。</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>BTN_UNDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;元に戻す&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;最後のブラシストロークを取り消します。</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>やり直し</translation>
    </message>
    <message>
        <source>BTN_REDO_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;やり直し&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;最後に取り消したブラシストロークをやり直します。</translation>
    </message>
    <message>
        <source>Batch processing</source>
        <translation>一括処理</translation>
    </message>
    <message>
        <source>BTN_BATCH_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;一括処理&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;同じ設定で複数の画像ファイルを処理します。</translation>
    </message>
    <message>
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message>
        <source>BTN_SHARE_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;共有&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;結果の画像を共有します。</translation>
    </message>
</context>
<context>
    <name>ErrorNN</name>
    <message>
        <source>ERROR</source>
        <translation>エラー</translation>
    </message>
    <message>
        <source>Probably, one of the third - party programs interferes with the operation of the neural network.</source>
        <translation>他社製のプログラムがニューラルネットワークの動作を妨げている可能性があります。</translation>
    </message>
</context>
<context>
    <name>MacMenu</name>
    <message>
        <source>Apply</source>
        <translation>適用</translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation>実行(&amp;R)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>ヘルプ(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;help...</source>
        <translation>ヘルプ(&amp;H)...</translation>
    </message>
    <message>
        <source>VORLA web-site</source>
        <translation>VORLA ウェブサイト</translation>
    </message>
    <message>
        <source>About VORLA</source>
        <translation>バージョン情報: VORLA</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>環境設定...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>終了:</translation>
    </message>
    <message>
        <source>%1 home page...</source>
        <translation>%1 ホームページ...</translation>
    </message>
</context>
<context>
    <name>Profiles</name>
    <message>
        <source>Import profile</source>
        <translation>プロファイルの読み込み</translation>
    </message>
    <message>
        <source>Incompatible profile color space</source>
        <translation>プロファイルのカラースペースに互換性がありません</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
</context>
<context>
    <name>QuitDialog</name>
    <message>
        <source>Attention</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>&amp;Don't apply</source>
        <translation>適用しない(&amp;D)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation>適用(&amp;A)</translation>
    </message>
    <message>
        <source>Do you want to apply the changes?</source>
        <translation>変更を適用しますか?</translation>
    </message>
    <message>
        <source>Do you want to apply the changes to %1?</source>
        <translation>%1 に変更を適用しますか?</translation>
    </message>
    <message>
        <source>&amp;Don't save</source>
        <translation>保存しない(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>保存(&amp;S)</translation>
    </message>
    <message>
        <source>Do you want to save the changes?</source>
        <translation>変更を保存しますか?</translation>
    </message>
    <message>
        <source>Do you want to save the changes to %1?</source>
        <translation>%1 への変更を保存しますか?</translation>
    </message>
</context>
<context>
    <name>StyleName</name>
    <message>
        <source>ModernDarkShadow</source>
        <translation>ダーク</translation>
    </message>
    <message>
        <source>ModernLightShadow</source>
        <translation>ライト</translation>
    </message>
    <message>
        <source>ModernMidShadow</source>
        <translation>グレー</translation>
    </message>
</context>
<context>
    <name>Vorla::GPU::GPUWidget</name>
    <message>
        <source>
Please send us the log file &quot;VORLA.log&quot; to %1
</source>
        <translation>
ログファイル &quot;VORLA.log&quot; を %1 までお送りください
</translation>
    </message>
    <message>
        <source>Videocard &lt;%1&gt; not supported required caps:
</source>
        <translation>ビデオカード &lt;%1&gt; は必要な機能に対応していません:
</translation>
    </message>
    <message>
        <source> Too small texture size: %1x%1
</source>
        <translation> テクスチャサイズが小さすぎます: %1x%1
</translation>
    </message>
    <message>
        <source> Not enough blend stages: %1
</source>
        <translation> テクスチャユニットが不足しています: %1
</translation>
    </message>
    <message>
        <source> Not supported texture format: %1
</source>
        <translation> 対応していないテクスチャ形式: %1
</translation>
    </message>
    <message>
        <source>No graphic 3d accelerator has been found.
</source>
        <translation>3D グラフィックアクセラレータが見つかりません。
</translation>
    </message>
</context>
<context>
    <name>WarningDlgClass</name>
    <message>
        <source>WarningDlg</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Question, Warning or Message</source>
        <translation>質問、警告またはメッセージ</translation>
    </message>
</context>
<context>
    <name>ImageWindow</name>
    <message>
        <source>After</source>
        <translation>処理後</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>処理前</translation>
    </message>
</context>
<context>
    <name>ColorDialog</name>
    <message>
        <source>Select Color</source>
        <translation>色を選択</translation>
    </message>
</context>
<context>
    <name>EvalProgressBar</name>
    <message>
        <source>Cancel</source>
        <comment>progress bar button</comment>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Stop</source>
        <comment>progress bar button</comment>
        <translation>停止</translation>
    </message>
</context>
<context>
    <name>SplitPanel</name>
    <message>
        <source>To set a tab mode or anything split mode</source>
        <translation>タブ表示または分割表示を選択</translation>
    </message>
    <message>
        <source>To swap views in split mode</source>
        <translation>分割表示の左右（上下）を入れ替え</translation>
    </message>
    <message>
        <source>To set a color of view background</source>
        <translation>表示の背景色を選択</translation>
    </message>
</context>
<context>
    <name>Vorla::DataView::Navigator</name>
    <message>
        <source>Fit image</source>
        <translation>全体表示</translation>
    </message>
    <message>
        <source>Increase Scale</source>
        <translation>拡大</translation>
    </message>
    <message>
        <source>NAVIGATOR_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;ナビゲーター&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;画像全体を表示し、枠が表示中の範囲を示します。クリックでその位置を中央に、枠をドラッグで表示位置を移動します。</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>ナビゲーター</translation>
    </message>
    <message>
        <source>Reduce Scale</source>
        <translation>縮小</translation>
    </message>
    <message>
        <source>Scaling</source>
        <translation>表示倍率</translation>
    </message>
</context>
<context>
    <name>OptionsUIClass</name>
    <message>
        <source>Options</source>
        <translation>環境設定</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Interface Scale</source>
        <translation>インターフェイスの拡大率</translation>
    </message>
    <message>
        <source>Interface Theme</source>
        <translation>インターフェイスのテーマ</translation>
    </message>
    <message>
        <source>Initial Scale</source>
        <translation>画像の初期倍率</translation>
    </message>
    <message>
        <source>Fit to view</source>
        <translation>ビューに合わせる</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
    <message>
        <source>Recent Files</source>
        <translation>最近使ったファイル</translation>
    </message>
    <message>
        <source>Preview window size (pixels)</source>
        <translation>プレビューウィンドウのサイズ (ピクセル)</translation>
    </message>
    <message>
        <source>Hints Panel</source>
        <translation>ヒント</translation>
    </message>
    <message>
        <source>Lock the Control Panel</source>
        <translation>コントロールパネルを固定</translation>
    </message>
    <message>
        <source>Old Algorithm</source>
        <translation>旧アルゴリズム</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>Under Settings Panel</source>
        <translation>設定パネルの下</translation>
    </message>
    <message>
        <source>Under Image Window</source>
        <translation>画像ウィンドウの下</translation>
    </message>
    <message>
        <source>Hide</source>
        <translation>非表示</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>デフォルト</translation>
    </message>
</context>
<context>
    <name>Brushes</name>
    <message>
        <source>Brush size, px</source>
        <translation>ブラシサイズ、px</translation>
    </message>
    <message>
        <source>BRUSH_SIZE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;ブラシサイズ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;画像のピクセル単位でのブラシの直径です。</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>Common</comment>
        <translation>硬さ、%</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;硬さ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ブラシが中心から縁に向かって弱まり始めるまで、効果を完全に保つ範囲です。値が小さいほど縁が柔らかくなります。</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>Common</comment>
        <translation>強さ、%</translation>
    </message>
    <message>
        <source>All_HINT_Strength</source>
        <comment>Common</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;強さ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ブラシが塗った場所でどれだけ強く働くかです。</translation>
    </message>
    <message>
        <source>Hardness, %</source>
        <comment>HistoryBrush</comment>
        <translation>硬さ、%</translation>
    </message>
    <message>
        <source>All_HINT_Hardness</source>
        <comment>HistoryBrush</comment>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;硬さ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ヒストリーブラシが中心から縁に向かって弱まり始めるまで、完全に復元する範囲です。値が小さいほど縁が柔らかくなります。</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;強さ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;各ストロークで以前の状態をどれだけ戻すかです。</translation>
    </message>
    <message>
        <source>Restore Original</source>
        <translation>元の画像を復元</translation>
    </message>
    <message>
        <source>RESTORE_PARAM_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;元の画像を復元&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;オン：フィルター前の画像を塗り戻します。オフ：フィルター結果を塗り戻し、他のブラシ作業を取り除きます。</translation>
    </message>
    <message>
        <source>Strength, %</source>
        <comment>SmudgeTool</comment>
        <translation>強さ, %</translation>
    </message>
    <message>
        <source>SmudgeTool_HINT_Strength</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;強さ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;各ステップでブラシが拾った色をどれだけ保持するかを決めます。値が大きいほど、色がストロークに沿って遠くまで引き延ばされます。</translation>
    </message>
</context>
<context>
    <name>UndoRedo</name>
    <message>
        <source>Smudge Tool</source>
        <translation>指先ツール</translation>
    </message>
    <message>
        <source>Crop Tool</source>
        <translation>切り抜きツール</translation>
    </message>
    <message>
        <source>Hand Tool</source>
        <translation>手のひらツール</translation>
    </message>
    <message>
        <source>Zoom Tool</source>
        <translation>ズームツール</translation>
    </message>
</context>
<context>
    <name>DocumentTools</name>
    <message>
        <source>SmudgeTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;指先ツール&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ドラッグすると、ストロークに沿って色を押し広げます。</translation>
    </message>
    <message>
        <source>CropTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;切り抜きツール&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;枠をドラッグして、残す画像の部分を選びます。</translation>
    </message>
    <message>
        <source>HandTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;手のひらツール&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ドラッグして表示を移動します。ボタンをダブルクリックすると画像を表示に合わせます。</translation>
    </message>
    <message>
        <source>ZoomTool_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;ズームツール&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;クリックで拡大、Altキーを押しながらクリックで縮小、枠をドラッグするとその範囲を拡大します。ボタンをダブルクリックすると100 %表示になります。</translation>
    </message>
</context>
</TS>
