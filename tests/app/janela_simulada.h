#pragma once
// The real main window (offscreen) against the simulated indicator on a virtual serial line: a
// fresh data folder whose link settings point at one end of the pair, the window with its error
// dialogs collected instead of shown, and the new-test form filled for a quick test.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/janela_principal.h"
#include "app/preencher_formulario.h"
#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "press/hardware_n1500.h"
#include "run/tela_ensaio.h"
#include "support/pty_par.h"

namespace korva::teste {

class JanelaSimulada : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder is fixed once per process, before anything asks for it.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    ASSERT_EQ(caminhos::PASTA_DADOS(), dados.path());
    ASSERT_TRUE(par_.ok());
    Json cfg = CONFIG_PADRAO;
    cfg["porta"] = par_.lado_a().toStdString();
    ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/comunicacao_n1500.json", cfg));
  }

  void TearDown() override {
    if (janela_) janela_->close();
  }

  void abrir_janela() {
    janela_ = std::make_unique<JanelaPrincipal>(std::make_unique<N1500HardwareService>());
    janela_->tela_ensaio()->definir_apresentador_erro(
        [this](const QString& titulo, const QString& texto) {
          dialogos_ << titulo + "\n" + texto;
          // What every top bar read while the dialog was up.
          status_nos_dialogos_ << janela_->tela_ensaio()->topbar()->status()->text();
        });
    janela_->iniciar();
  }

  // Fills the form for a quick test of `tipo` and lands on the test screen.
  void preparar(const QString& tipo) {
    janela_->abrir_novo_ensaio();
    continuar_ensaio_rapido(janela_->tela_novo_ensaio(), tipo);
    ASSERT_EQ(janela_->tela_atual(), janela_->tela_ensaio());
  }

  ParPty par_;
  std::unique_ptr<JanelaPrincipal> janela_;
  QStringList dialogos_;
  QStringList status_nos_dialogos_;
};

}  // namespace korva::teste
