// The main window and the company profile window: one window at a time over it, the saved
// profile made the one in use, and the mouse wheel given back to the screen behind it only when
// that screen is still the one shown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include "app/janela_principal.h"
#include "press/hardware_n1500.h"
#include "screens/janela_perfil_empresa.h"
#include "screens/tela_inicio.h"
#include "settings/perfil_empresa.h"
#include "support/dialogos_teste.h"

namespace korva {
namespace {

namespace pe = perfil_empresa;

void apagar_fechadas() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(JanelaPrincipalPerfilEmpresa, AbreSalvaAplicaEDevolveARoda) {
  QTemporaryDir dados;
  ASSERT_TRUE(dados.isValid());
  const QByteArray antes = qgetenv("KDX_KORVA_DATA_DIR");
  qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
  {
    JanelaPrincipal janela(nullptr);
    EXPECT_EQ(pe::texto_campo(janela.sessao().perfil_empresa(), "nome_fantasia"), "");
    janela.abrir_novo_ensaio();
    QAbstractScrollArea* roda = janela.canvas_rolagem_ativo();
    ASSERT_TRUE(roda);

    janela.abrir_perfil_empresa();
    QPointer<JanelaPerfilEmpresa> perfil = janela.janela_perfil_empresa();
    ASSERT_TRUE(perfil);
    EXPECT_TRUE(perfil->isVisible());
    EXPECT_TRUE(perfil->isWindow());
    EXPECT_EQ(perfil->parentWidget(), &janela);
    EXPECT_EQ(janela.canvas_rolagem_ativo(), nullptr);
    janela.abrir_perfil_empresa();  // already open: the same window comes forward
    EXPECT_EQ(janela.janela_perfil_empresa(), perfil.data());

    perfil->campo("nome_fantasia")->setText("Concreteira Boa Obra");
    {
      teste::RoteiroDialogos roteiro;
      ASSERT_TRUE(perfil->salvar());
    }
    EXPECT_EQ(pe::texto_campo(janela.sessao().perfil_empresa(), "nome_fantasia"),
              "Concreteira Boa Obra");
    apagar_fechadas();
    EXPECT_TRUE(perfil.isNull());
    EXPECT_EQ(janela.canvas_rolagem_ativo(), roda);

    // An empty mapping stands for the stored profile.
    janela.sessao().aplicar_perfil_empresa(Json{{"nome_fantasia", "Outra"}},
                                           OrigemAlteracao::Nuvem);
    EXPECT_EQ(pe::texto_campo(janela.sessao().perfil_empresa(), "nome_fantasia"), "Outra");
    janela.sessao().aplicar_perfil_empresa(Json::object(), OrigemAlteracao::Nuvem);
    EXPECT_EQ(pe::texto_campo(janela.sessao().perfil_empresa(), "nome_fantasia"),
              "Concreteira Boa Obra");

    // Another screen shown meanwhile keeps its own wheel target.
    janela.abrir_perfil_empresa();
    perfil = janela.janela_perfil_empresa();
    janela.abrir_inicio();
    perfil->close();
    apagar_fechadas();
    EXPECT_TRUE(perfil.isNull());
    EXPECT_EQ(janela.canvas_rolagem_ativo(), janela.tela_inicio()->rolagem());

    // The main window may close with the profile window still open.
    janela.abrir_perfil_empresa();
    ASSERT_TRUE(janela.janela_perfil_empresa());
  }
  qputenv("KDX_KORVA_DATA_DIR", antes);
}

}  // namespace
}  // namespace korva
