// The header check and the whole-file load of the import file.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "foundation/ErrorState.h"
#include "foundation/MemoryPool.h"
#include "foundation/PathBuffers.h"
#include "platform/RegularFile.h"
#include "vrml/SceneConverter.h"

namespace {

constexpr int kPhaseHeader = 0;
constexpr size_t kHeaderBytes = 100;
constexpr uint32_t kTextSlot = 2;

// Both searches end at the first zero byte, wherever it came from.
int JudgeHeader(const char *head) {
  const char *vrml = strstr(head, "VRML");
  if (vrml == nullptr) return 0;
  if (strstr(vrml + 4, "V2") != nullptr) return 2;
  if (strstr(vrml + 4, "V1") != nullptr) return 1;
  return 0;
}

}  // namespace

int CSceneConverter::CheckHeader() {
  file = OpenRegularFile(GetImportPath(), "rb");
  if (file == nullptr) {
    GetErrorState()->SetError(kMsgFileNotFound, 0);
    return 0;
  }
  progressSink->StartProgress(1);
  char head[kHeaderBytes + 1];
  memset(head, 0, sizeof head);
  const size_t got = fread(head, 1, kHeaderBytes, file);
  (void)got;  // A short read leaves zeros, which end the searches.
  const int verdict = JudgeHeader(head);
  if (verdict == 1) GetErrorState()->SetError(kMsgVrml1NotSupported, 0);
  if (verdict == 0) GetErrorState()->SetError(kMsgVrmlHeadNotFound, 0);
  fclose(file);
  progressSink->UpdateProgress(kPhaseHeader, 1);
  return verdict;
}

bool CSceneConverter::LoadFile() {
  struct stat entry;
  if (stat(GetImportPath(), &entry) != 0) return Fail(kMsgFileNotFound, 0);
  file = OpenRegularFile(GetImportPath(), "rb");
  if (file == nullptr) return Fail(kMsgFileNotFound, 0);
  // The text length and every offset into the text are 32 bits: a larger file is refused whole
  // rather than converted in part.
  const uint64_t size = static_cast<uint64_t>(entry.st_size);
  text = size + 1 <= UINT32_MAX ? static_cast<char *>(PoolAllocBuffer(kTextSlot, static_cast<uint32_t>(size + 1))) : nullptr;
  if (text == nullptr) {
    fclose(file);
    return Fail(kMsgNoMemoryForFile, 0);
  }
  textLength = static_cast<uint32_t>(fread(text, 1, size, file));
  fclose(file);
  text[textLength] = '\0';
  inputText = text;
  inputLength = textLength;
  return true;
}
