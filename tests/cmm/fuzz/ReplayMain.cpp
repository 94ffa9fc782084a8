// Replays fuzz inputs (files, or every file of folders) through the target,
// for ctest under a plain build.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    QStringList files;
    if (QFileInfo(argv[i]).isDir()) {
      QDirIterator it(argv[i], QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) files << it.next();
    } else {
      files << argv[i];
    }
    for (const QString& f : files) {
      if (QFileInfo(f).fileName().startsWith('.')) continue;
      QFile file(f);
      if (!file.open(QIODevice::ReadOnly)) continue;
      const QByteArray b = file.readAll();
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
      ++count;
    }
  }
  std::printf("replayed %d inputs\n", count);
  return count > 0 ? 0 : 77;
}
