#pragma once
// Preset-list files (".denoise"): a list of named presets as XML. The
// program reads its built-in lists from the compiled-in resources.
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <!DOCTYPE preset_list>
//   <preset_list version="1.0" useStyle="aSVA">
//       <preset name="...">
//           <calmora_option id="1">
//               <option id="kALN" value="40"/>

#include "app/Preset.h"

#include <QList>
#include <QString>

class QIODevice;
class QXmlStreamReader;

namespace Vorla {

// The built-in lists.
inline constexpr const char* kClassicPresetList = ":/Resources/presets.denoise";
inline constexpr const char* kAIPresetList = ":/Resources/presets.denoiseAI";

// Reads a whole list from device into presets (emptied first once the root
// has been accepted). Failures are raised on xml, whose error text, line and
// column then describe them. True when the list was read without error.
bool readPresetList(QXmlStreamReader& xml, QIODevice* device, QList<Preset>& presets);

// Opens path and reads it. An empty path fails silently; a file that cannot
// be opened or read is reported in a critical message box. On success the
// list replaces the content of presets, which otherwise stays as it was.
bool readPresetFile(const QString& path, QList<Preset>& presets);

} // namespace Vorla
