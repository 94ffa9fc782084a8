<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en">
<context>
    <name>PluginErrorMessage</name>
    <message>
        <source>Installation</source>
        <translation>インストール</translation>
    </message>
    <message>
        <source>Please drag this file into the Plugins folder of Photoshop or Photoshop Elements.</source>
        <translation>このファイルを Photoshop または Photoshop Elements のプラグインフォルダーにドラッグしてください。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Processing image</source>
        <translation>画像を処理しています</translation>
    </message>
    <message>
        <source>Error loading image data from host application</source>
        <translation>ホストアプリケーションから画像データを読み込む際にエラーが発生しました</translation>
    </message>
    <message>
        <source>Error processing image</source>
        <translation>画像の処理中にエラーが発生しました</translation>
    </message>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>画像データをホストアプリケーションに書き戻す際にエラーが発生しました</translation>
    </message>
    <message>
        <source>The filter window needs a display.</source>
        <translation>フィルターウィンドウにはディスプレイが必要です。</translation>
    </message>
</context>
<context>
    <name>CalmoraUIClass</name>
    <message>
        <source>AI Noise</source>
        <translation>ノイズレベル</translation>
    </message>
    <message>
        <source>Low Noise</source>
        <translation>弱いノイズ</translation>
    </message>
    <message>
        <source>Hard Noise</source>
        <translation>強いノイズ</translation>
    </message>
    <message>
        <source>Jpeg Noise</source>
        <translation>強い圧縮とノイズ</translation>
    </message>
    <message>
        <source>Post-process</source>
        <translation>後処理</translation>
    </message>
    <message>
        <source>Refine Edges</source>
        <translation>エッジの強さ</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>シャープネス</translation>
    </message>
    <message>
        <source>Blend with source</source>
        <translation>元画像と混合</translation>
    </message>
    <message>
        <source>Old Noise</source>
        <translation>ノイズ（従来）</translation>
    </message>
    <message>
        <source>LmAmountLabel</source>
        <translation>フェード</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>品質</translation>
    </message>
    <message>
        <source>Auto Noise Levels</source>
        <translation>ノイズレベル自動</translation>
    </message>
    <message>
        <source>Luminance Noise</source>
        <translation>輝度ノイズ</translation>
    </message>
    <message>
        <source>LmNoiseLabel</source>
        <translation>ノイズレベル</translation>
    </message>
    <message>
        <source>LmSmoothLabel</source>
        <translation>スムーズレベル</translation>
    </message>
    <message>
        <source>Chromatic Noise</source>
        <translation>カラーノイズ</translation>
    </message>
    <message>
        <source>CrNoiseLabel</source>
        <translation>ノイズレベル</translation>
    </message>
    <message>
        <source>CrSmoothLabel</source>
        <translation>スムーズレベル</translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation>ディテール改善</translation>
    </message>
    <message>
        <source>BlurLerp</source>
        <translation>微細ディテール</translation>
    </message>
    <message>
        <source>Restore Halftone</source>
        <comment>group name</comment>
        <translation>モアレ除去</translation>
    </message>
    <message>
        <source>Blur Radius</source>
        <translation>ぼかし</translation>
    </message>
    <message>
        <source>refineEdgesTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;エッジの強さ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ノイズ除去で柔らかくなったエッジや輪郭を強調します。値が大きいほどエッジがくっきりします。</translation>
    </message>
    <message>
        <source>unsharpAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;シャープネス&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ノイズ除去後の結果をシャープにします。値が大きいほど強くシャープになりますが、強すぎるとノイズが戻ります。</translation>
    </message>
    <message>
        <source>blendWithSourceTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;元画像と混合&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;元の画像を結果に混ぜ戻します。</translation>
    </message>
    <message>
        <source>LmAmountTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;フェード&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ノイズ除去した画像を結果にどれだけ反映するかを決めます。100 % で完全にノイズ除去され、値を下げると元の画像が混ざります。</translation>
    </message>
    <message>
        <source>Quality_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;品質&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;似た領域を探す範囲を決めます。値が大きいほどきれいになりますが、時間がかかります。</translation>
    </message>
    <message>
        <source>AutoNoise_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;ノイズレベル自動&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;画像のノイズを測定し、それに合わせてノイズレベルを設定します。</translation>
    </message>
    <message>
        <source>LmNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;輝度ノイズレベル&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;除去する輝度ノイズの強さです。粒状感が消えるまで上げてください。</translation>
    </message>
    <message>
        <source>LmSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;輝度スムーズレベル&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;輝度ノイズに対して領域をどれだけ滑らかにするかを決めます。値が大きいほど滑らかになりますが、細部が失われることがあります。</translation>
    </message>
    <message>
        <source>CrNoiseTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;カラーノイズレベル&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;除去するカラーノイズの強さです。色の斑点が消えるまで上げてください。</translation>
    </message>
    <message>
        <source>CrSmoothTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;カラースムーズレベル&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;カラーノイズに対して色をどれだけ滑らかにするかを決めます。値が大きいほど色がきれいになりますが、エッジで色がにじむことがあります。</translation>
    </message>
    <message>
        <source>BlurLerpTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;微細ディテール&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;肌、木の葉、布などの細かな質感を保ちます。値が大きいほど細部を多く残します。</translation>
    </message>
    <message>
        <source>RestoreHalftone_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;モアレ除去&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ノイズ除去の前に、スキャンした印刷物の網点とモアレを取り除きます。ぼかしで網点を滑らかにする強さを決めます。</translation>
    </message>
    <message>
        <source>HistogramTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;ヒストグラム&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;画像のノイズの強さを示します。灰色の領域は輝度ノイズ、赤い領域はカラーノイズです。曲線が右に伸びるほどノイズが強くなります。</translation>
    </message>
</context>
<context>
    <name>PluginUIClass</name>
    <message>
        <source>Import presets</source>
        <comment>TOOLTIP</comment>
        <translation>プリセットを読み込む</translation>
    </message>
    <message>
        <source>Export presets</source>
        <comment>TOOLTIP</comment>
        <translation>プリセットを書き出す</translation>
    </message>
    <message>
        <source>BTN_LOAD_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;プリセットを読み込む&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ファイルからプリセットを読み込み、一覧に追加します。</translation>
    </message>
    <message>
        <source>BTN_SAVE_PRESET_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;プリセットを書き出す&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ユーザープリセットをファイルに書き出します。</translation>
    </message>
    <message>
        <source>MAINVIEW_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;画像ウィンドウ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;処理前（ビフォー）と処理後（アフター）の画像を表示します。左のツールで操作します。</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>プリセット</translation>
    </message>
    <message>
        <source>button preset list TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;プリセット&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;プリセットを選ぶと、その設定がパネルの設定に置き換わります。</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>button save preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;プリセットを保存&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;現在の設定をユーザープリセットとして保存します。</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message>
        <source>button delete preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;プリセットを削除&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;選択したユーザープリセットを一覧から削除します。</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>リセット</translation>
    </message>
    <message>
        <source>button reset preset TEXT hint</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;リセット&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;設定を選択中のプリセットの値に戻します。</translation>
    </message>
</context>
<context>
    <name>PluginUI</name>
    <message>
        <source>Error loading image data from host application</source>
        <translation>ホストアプリケーションから画像データを読み込む際にエラーが発生しました</translation>
    </message>
    <message>
        <source>startTEXT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;Calmora&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;コントロールにポインターを重ねると、ここに説明が表示されます。ビフォータブのプレビュー枠にはフィルター後の画像が表示されます。実行で画像全体を処理し、OKで結果を適用します。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>注意</translation>
    </message>
    <message>
        <source>Overwrite this preset?</source>
        <translation>このプリセットを上書きしますか？</translation>
    </message>
    <message>
        <source>Delete this preset?</source>
        <translation>このプリセットを削除しますか？</translation>
    </message>
    <message>
        <source>A preset name cannot contain &quot;{;}&quot;, &quot;{=}&quot; or &quot;;version=1.0;&quot;.</source>
        <translation>プリセット名に「{;}」、「{=}」、「;version=1.0;」を含めることはできません。</translation>
    </message>
    <message>
        <source>Every numbered copy of this preset&apos;s name is taken. Please enter another name.</source>
        <translation>この名前の番号付きコピーはすべて使用済みです。別の名前を入力してください。</translation>
    </message>
</context>
<context>
    <name>DenoiseTools</name>
    <message>
        <source>Preview Box</source>
        <translation>プレビュー枠</translation>
    </message>
    <message>
        <source>btnPreviewBox_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;プレビュー枠&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;ビフォー画像の上で枠をドラッグして、フィルター表示する部分を選びます。別の場所をダブルクリックすると枠がそこへ移動します。</translation>
    </message>
    <message>
        <source>Magic Blur</source>
        <translation>マジックぼかし</translation>
    </message>
    <message>
        <source>MagicBlur_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;マジックぼかし&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;結果の上をなぞると、残ったノイズを滑らかにします。</translation>
    </message>
    <message>
        <source>History Brush</source>
        <translation>ヒストリーブラシ</translation>
    </message>
    <message>
        <source>HistoryBrush_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;ヒストリーブラシ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;結果の上をなぞると、元の画像またはフィルターだけの結果に戻します。</translation>
    </message>
</context>
<context>
    <name>NewsButton</name>
    <message>
        <source>Notifications</source>
        <translation>お知らせ</translation>
    </message>
    <message>
        <source>Notifications_HINT</source>
        <translation>&lt;b&gt;&lt;FONT COLOR=&quot;#18115A&quot;&gt;お知らせ&lt;/FONT&gt;&lt;/b&gt;&lt;br&gt;&lt;br&gt;VORLAからのお知らせです。未読のお知らせがある間、ボタンが光ります。クリックすると一覧が開きます。</translation>
    </message>
</context>
<context>
    <name>Calmora</name>
    <message>
        <source>Change the result by brushes will be lost, continue?</source>
        <translation>ブラシによる変更は失われます。続行しますか？</translation>
    </message>
    <message>
        <source>Interrupt image processing?</source>
        <translation>画像処理を中断しますか？</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>QApplication</name>
    <message>
        <source>Error saving image data back to host application</source>
        <translation>画像データをホストアプリケーションに書き戻す際にエラーが発生しました</translation>
    </message>
</context>
</TS>
