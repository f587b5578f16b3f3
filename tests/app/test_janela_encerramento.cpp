// The program ends cleanly whatever window is open over the main one: closing the main window,
// or the event loop ending under it (a session end does that) and the window then destroyed as
// main() does. Run it under -fsanitize=address,undefined to see the faults this guards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/janela_principal.h"
#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "press/hardware_n1500.h"
#include "screens/acesso_admin.h"
#include "screens/janela_configuracao_equipamento.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

// A tool or profile window opened over the main one, the way the operator opens it; returns the
// window that is then on top.
using Abrir = std::function<QPointer<QWidget>(JanelaPrincipal&)>;

QPointer<QWidget> janela_de_cima(QWidget* antes) {
  QWidget* w = QApplication::activeModalWidget();
  return w && w != antes ? QPointer<QWidget>(w) : QPointer<QWidget>();
}

QPointer<QWidget> abrir_configuracao(JanelaPrincipal& j) {
  acesso_admin::definir_apresentador_acesso(
      [](QWidget*, const QString&, const QString&) { return true; });
  j.abrir_configuracao_equipamento();
  acesso_admin::definir_apresentador_acesso({});
  return j.janela_configuracao_equipamento();
}

QPointer<QWidget> abrir_pela_configuracao(JanelaPrincipal& j, bool diagnostico) {
  QPointer<QWidget> config = abrir_configuracao(j);
  if (!config) return {};
  auto* c = static_cast<JanelaConfiguracaoEquipamento*>(config.data());
  (diagnostico ? c->botao_diagnostico() : c->botao_assistente())->click();
  return janela_de_cima(c);
}

TEST(JanelaPrincipalEncerramento, FecharOuSairDoLacoComJanelaAberta) {
  static QTemporaryDir dados;
  qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  ASSERT_EQ(caminhos::PASTA_DADOS(), dados.path());
  // A port that is never there: the service keeps trying it and never searches the machine.
  Json link = CONFIG_PADRAO;
  link["porta"] = "/dev/korva-teste-sem-porta";
  ASSERT_TRUE(gravar_json_atomico(caminhos::PASTA_DADOS() + "/comunicacao_n1500.json", link));
  teste::RoteiroDialogos roteiro;

  const struct {
    const char* nome;
    Abrir abrir;
  } janelas[] = {
      {"perfil do equipamento",
       [](JanelaPrincipal& j) -> QPointer<QWidget> {
         j.abrir_perfil_equipamento();
         return j.janela_perfil_equipamento();
       }},
      {"perfil da empresa",
       [](JanelaPrincipal& j) -> QPointer<QWidget> {
         j.abrir_perfil_empresa();
         return j.janela_perfil_empresa();
       }},
      {"configuração do equipamento", abrir_configuracao},
      {"diagnóstico sobre a configuração",
       [](JanelaPrincipal& j) { return abrir_pela_configuracao(j, true); }},
      {"assistente de calibração sobre a configuração",
       [](JanelaPrincipal& j) { return abrir_pela_configuracao(j, false); }},
  };
  for (const auto& jan : janelas) {
    for (const bool sair_do_laco : {false, true}) {
      SCOPED_TRACE(std::string(jan.nome) + (sair_do_laco ? " · fim do laço" : " · fechar"));
      auto janela = std::make_unique<JanelaPrincipal>(std::make_unique<N1500HardwareService>());
      janela->iniciar();
      const QPointer<QWidget> aberta = jan.abrir(*janela);
      ASSERT_TRUE(aberta);
      ASSERT_TRUE(aberta->isVisible());
      if (sair_do_laco) {
        // What main() sees: exec() returns with the window still open, then the window goes.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
      } else {
        EXPECT_TRUE(janela->close());
      }
      janela.reset();
      EXPECT_TRUE(aberta.isNull());
      // Whatever was left queued by the windows that went runs against nothing that is gone.
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
      EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                  std::none_of(QApplication::topLevelWidgets().begin(),
                               QApplication::topLevelWidgets().end(),
                               [](QWidget* w) { return w->isVisible(); }));
    }
  }
}

}  // namespace
}  // namespace korva
