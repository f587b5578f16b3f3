// Test entry point shared by every test binary: one QApplication (offscreen unless the caller
// chose a platform), dialogs answered without opening, then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/dialogos_teste.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The silent update check of a window under test asks a closed local port, never the maker's
  // server.
  if (qEnvironmentVariableIsEmpty("KDX_KORVA_UPDATE_URL"))
    qputenv("KDX_KORVA_UPDATE_URL", "https://127.0.0.1:9/updates/stable");
  QApplication app(argc, argv);
  korva::teste::instalar_dialogos_de_teste();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
