// The account window as the operator meets it: opened by the home's "KORVA CLOUD" in the real
// main window, signing in against the fake cloud peer over HTTPS (secrets kept in memory), the
// provisioning the answer carries applied through the session, the account panel, the sign-out,
// the keyboard path, and the window closed while the server is still answering.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/janela_principal.h"
#include "app/ligacoes.h"
#include "base/caminhos.h"
#include "cloud/apoio_cloud.h"
#include "cloud/cloud_conta.h"
#include "cloud/cloud_sync.h"
#include "screens/tela_inicio.h"
#include "settings/configuracao_equipamento.h"
#include "settings/perfil_empresa.h"
#include "settings/perfil_equipamento.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/nuvem_falsa.h"
#include "widgets/botao_arredondado.h"
#include "widgets/contraste.h"

namespace korva {
namespace {

namespace ce = configuracao_equipamento;
namespace pe = perfil_empresa;
using cloud_conta::JanelaConta;
using teste::NuvemFalsa;

const char* const EMAIL = "operador@laboratorio.test";
const char* const SENHA = "senha-de-teste";
const char* const LAB_HTML = "<b>lab</b><img src=\"/etc/x.png\">";
const char* const NOME_HTML = "<h1>Concreteira</h1><img src=\"../../x.png\">";

QByteArray conteudo(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a hostile laboratory record would do: another press, decimals and calibration of another
// indicator, paths of this computer and HTML for names.
Json provisioning_hostil() {
  return Json{
      {"company",
       {{"nome_fantasia", NOME_HTML}, {"logo_path", "../../x"}, {"signature_path", "../../y"}}},
      {"equipment", {{"numero_serie", "OUTRA-77"}, {"modelo", "../../x"}, {"capacidade_tf", 200}}},
      {"equipment_config", {{"casas_decimais", 3}, {"acalh", 1.0}, {"capacidade_tf", 200}}}};
}

class ContaCloud : public ::testing::Test {
 protected:
  void SetUp() override {
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    pasta_ = dados.path();
    ASSERT_EQ(caminhos::PASTA_DADOS(), pasta_);
    for (const QString& f : QDir(pasta_).entryList(QDir::Files)) QFile::remove(pasta_ + "/" + f);
    ASSERT_TRUE(teste::certificados_teste().ok);
    ASSERT_TRUE(nuvem_.ok());
    // This bench: a registered press, one decimal on the indicator and in the link settings.
    ASSERT_NO_THROW(salvar_perfil(
        Json{{"modelo", "TRL 100t"}, {"capacidade_tf", 100.0}, {"numero_serie", "KDX-0001"}}));
    Json link = CONFIG_PADRAO;
    link["casas_decimais"] = 1;
    ASSERT_TRUE(gravar_json_atomico(caminho_config_n1500(), link));
    ce::salvar_configuracao(Json{{"casas_decimais", 1}, {"acalh", 36.0}},
                            ce::CasasNaComunicacao::Manter);

    KorvaCloudService::Dependencias d;
    d.pasta_dados = cloud_dir_.path();
    d.cofre = &cofre_;
    d.installation_id = [] { return std::string("inst_0123456789abcdef0123456789abcdef"); };
    d.ambiente = [url = nuvem_.url_base()](const char* nome) {
      return QByteArray(nome) == VARIAVEL_URL ? url : QString();
    };
    servico_ = std::make_unique<KorvaCloudService>("1.2.3", d);
    janela_ = std::make_unique<JanelaPrincipal>(nullptr);
    ligar_cloud(*janela_, *servico_);
  }
  void TearDown() override {
    janela_.reset();
    // A sign-in still under way ends before the service it uses goes.
    teste::esperar_ate([] { return cloud_conta::operacoes_no_processo() == 0; }, 30);
    servico_->parar(PARADA_CLOUD_S);
  }

  // The home's cloud button (its caption carries the status), as a click would.
  QPointer<JanelaConta> abrir() {
    BotaoArredondado* botao = janela_->tela_inicio()->botao_cloud();
    EXPECT_TRUE(botao);
    if (botao) {
      EXPECT_TRUE(botao->text().startsWith("KORVA CLOUD") ||
                  botao->text().startsWith("CONTA KORVA CLOUD"))
          << botao->text().toStdString();
    }
    if (!botao) return {};
    EXPECT_TRUE(botao->invoke());
    return janela_->findChild<JanelaConta*>();
  }

  static bool esperar(const std::function<bool()>& cond, double s = 20) {
    return teste::esperar_ate(
        [&] {
          QCoreApplication::processEvents();
          return cond();
        },
        s);
  }
  int pedidos_de_sessao() const {
    int n = 0;
    for (const auto& p : nuvem_.pedidos())
      if (p["caminho"] == "/api/v1/session" && p["metodo"] == "POST") ++n;
    return n;
  }

  teste::VariavelAmbiente ca_{http::VARIAVEL_CA, teste::certificados_teste().ca};
  QString pasta_;
  NuvemFalsa nuvem_;
  QTemporaryDir cloud_dir_;
  teste::CofreMemoria cofre_;
  std::unique_ptr<KorvaCloudService> servico_;
  std::unique_ptr<JanelaPrincipal> janela_;
};

TEST_F(ContaCloud, EntraAplicaOCadastroMostraAContaESai) {
  nuvem_.escrever_estado("conta.json",
                         Json{{"lab_id", LAB_HTML}, {"provisioning", provisioning_hostil()}});
  const QByteArray prensa_antes = conteudo(caminho_perfil_equipamento());
  const QByteArray link_antes = conteudo(caminho_config_n1500());
  teste::RoteiroDialogos dialogos;

  QPointer<JanelaConta> j = abrir();
  ASSERT_TRUE(j);
  EXPECT_TRUE(j->isVisible());
  EXPECT_EQ(j->windowTitle(), "KDX Korva Cloud");
  EXPECT_EQ(j->windowModality(), Qt::ApplicationModal);
  EXPECT_EQ(j->painel(), 0);
  EXPECT_EQ(j->status()->text(), QString::fromUtf8("AINDA NÃO CONECTADO"));
  // The status line in each of its colours stays readable on its card.
  auto legivel = [&] {
    j->status()->ensurePolished();
    EXPECT_GE(
        razao_contraste(j->status()->palette().color(QPalette::WindowText), QColor("#171C22")),
        CONTRASTE_MINIMO_TEXTO)
        << j->status()->text().toStdString();
  };
  legivel();
  // The e-mail field takes the focus shortly after opening.
  QApplication::setActiveWindow(j);
  ASSERT_TRUE(esperar([&] { return j->campo_email()->hasFocus(); }, 5));
  // On a monitor of the smallest size the safe geometry lowers the minimum as far as this.
  j->setMinimumSize(640, 440);
  teste::capturar(j, "cloud_conta_entrar");
  teste::capturar(janela_.get(), "inicio_com_korva_cloud", {QSize(640, 440), QSize(1366, 768)});

  // Refused here, nothing sent: no "@", then no password.
  for (const auto& [email, senha] : {std::pair{"operador", SENHA}, std::pair{EMAIL, ""}}) {
    j->campo_email()->setText(email);
    j->campo_senha()->setText(senha);
    EXPECT_FALSE(j->entrar());
    EXPECT_EQ(j->status()->text(), "Informe um e-mail e uma senha validos.");
    legivel();
  }
  // A wrong password: the server's message, the typed values kept.
  j->campo_email()->setText(EMAIL);
  j->campo_senha()->setText("errada");
  EXPECT_TRUE(j->entrar());
  ASSERT_TRUE(esperar([&] { return !j->ocupada(); }));
  EXPECT_EQ(j->status()->text(), QString::fromUtf8("E-mail ou senha inválidos."));
  EXPECT_EQ(j->campo_senha()->text(), "errada");
  EXPECT_EQ(pedidos_de_sessao(), 1);

  // The keyboard: Tab from the e-mail to the password, Enter there signs in; a second ENTRAR
  // while it runs sends nothing.
  j->campo_email()->setFocus();
  QTest::keyClick(j->campo_email(), Qt::Key_Tab);
  ASSERT_TRUE(j->campo_senha()->hasFocus());
  QTest::keyClick(j->campo_senha(), Qt::Key_Tab);
  EXPECT_TRUE(j->botao_entrar()->hasFocus());
  j->campo_senha()->setFocus();
  j->campo_senha()->setText(SENHA);
  QTest::keyClick(j->campo_senha(), Qt::Key_Return);
  EXPECT_TRUE(j->ocupada());
  EXPECT_FALSE(j->botao_entrar()->isEnabled());
  EXPECT_EQ(j->status()->text(), "Conectando com seguranca...");
  EXPECT_FALSE(j->entrar());
  EXPECT_FALSE(j->botao_entrar()->invoke());
  ASSERT_TRUE(esperar([&] { return !j->ocupada(); }));
  EXPECT_EQ(pedidos_de_sessao(), 2);
  const Json corpo =
      Json::parse(nuvem_.pedidos().back()["corpo"].get<std::string>(), nullptr, false);
  EXPECT_EQ(corpo.value("equipment_serial", ""), "KDX-0001");

  // The account panel, with the server's texts as plain text.
  EXPECT_EQ(j->painel(), 1);
  EXPECT_EQ(j->status()->text(), QString("CONECTADO · ") + EMAIL);
  EXPECT_TRUE(j->campo_senha()->text().isEmpty());
  const QString conta = j->texto_conta()->text();
  EXPECT_TRUE(conta.startsWith("Este computador esta vinculado ao KDX Korva Cloud.\n\nUsuario: "));
  EXPECT_TRUE(conta.contains(QString("Laboratorio: ") + LAB_HTML)) << conta.toStdString();
  EXPECT_TRUE(conta.contains("Eventos aguardando envio: 0"));
  for (QLabel* l : j->findChildren<QLabel*>()) EXPECT_EQ(l->textFormat(), Qt::PlainText);
  legivel();
  teste::capturar(j, "cloud_conta_conectado");

  // The provisioning went through the session: the company's name as text, no path of this
  // computer; this press kept, with a warning naming both serials; the bench's decimals kept.
  Sessao& s = janela_->sessao();
  EXPECT_EQ(pe::texto_campo(s.perfil_empresa(), "nome_fantasia"), NOME_HTML);
  EXPECT_EQ(pe::texto_campo(pe::carregar_perfil(), "logo_path"), "");
  EXPECT_EQ(pe::texto_campo(pe::carregar_perfil(), "signature_path"), "");
  EXPECT_EQ(s.equipamento().serie, "KDX-0001");
  EXPECT_DOUBLE_EQ(s.capacidade_prensa_tf(), 100.0);
  EXPECT_EQ(s.equipamento().casas_decimais, 1);
  EXPECT_EQ(conteudo(caminho_perfil_equipamento()), prensa_antes);
  EXPECT_EQ(conteudo(caminho_config_n1500()), link_antes);
  EXPECT_EQ(ce::carregar_configuracao()["casas_decimais"], 1);
  ASSERT_EQ(dialogos.pedidos().size(), 1u);
  EXPECT_EQ(dialogos.pedidos()[0].titulo, "Cadastro conectado");
  EXPECT_TRUE(dialogos.pedidos()[0].texto.contains("OUTRA-77"));
  EXPECT_TRUE(dialogos.pedidos()[0].texto.contains("KDX-0001"));

  // Opening it again brings the same window forward.
  janela_->abrir_korva_cloud();
  EXPECT_EQ(janela_->findChildren<JanelaConta*>().size(), 1);

  // Sign-out: back to the sign-in panel, the e-mail kept for next time.
  ASSERT_TRUE(j->botao_sair()->invoke());
  ASSERT_TRUE(esperar([&] { return !j->ocupada(); }));
  EXPECT_EQ(j->painel(), 0);
  EXPECT_EQ(j->status()->text(), QString::fromUtf8("AINDA NÃO CONECTADO"));
  EXPECT_FALSE(servico_->autenticado());

  // Esc closes it.
  QTest::keyClick(j, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(j.isNull());
}

// The operator closes the window while the server is still answering: the sign-in completes,
// the provisioning is applied by the session all the same, and nothing touches the gone window.
TEST_F(ContaCloud, FecharDuranteOAcessoNaoPerdeNada) {
  nuvem_.escrever_estado(
      "conta.json",
      Json{{"provisioning",
            {{"company", {{"nome_fantasia", "Concreteira Boa Obra"}}},
             {"equipment", {{"numero_serie", "KDX-0001"}, {"local_instalacao", "Sala 2"}}}}}});
  nuvem_.definir_modo(
      Json{{"rota", "/api/v1/session"}, {"comportamento", "lento"}, {"segundos", 1.5}});
  teste::RoteiroDialogos dialogos;
  QPointer<JanelaConta> j = abrir();
  ASSERT_TRUE(j);
  j->campo_email()->setText(EMAIL);
  j->campo_senha()->setText(SENHA);
  ASSERT_TRUE(j->entrar());
  j->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(j.isNull());

  Sessao& s = janela_->sessao();
  ASSERT_TRUE(esperar([&] {
    return pe::texto_campo(s.perfil_empresa(), "nome_fantasia") == "Concreteira Boa Obra";
  }));
  EXPECT_TRUE(servico_->autenticado());
  EXPECT_EQ(texto_perfil(s.perfil_equipamento(), "local_instalacao"), "Sala 2");
  EXPECT_EQ(texto_perfil(carregar_perfil(), "local_instalacao"), "Sala 2");
  EXPECT_TRUE(dialogos.pedidos().empty());

  // Opened again: it shows the account the closed one made.
  QPointer<JanelaConta> outra = abrir();
  ASSERT_TRUE(outra);
  EXPECT_EQ(outra->painel(), 1);
  outra->close();
}

// A file the program cannot read: the account stays signed in, the file is not written over, the
// rest of the record is applied, and one warning says what was not and why.
TEST_F(ContaCloud, CadastroQueNaoPodeSerAplicadoAvisaEMantemAConta) {
  QFile f(ce::caminho_configuracao());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("{ corrompido");
  f.close();
  const QByteArray antes = conteudo(ce::caminho_configuracao());
  nuvem_.escrever_estado("conta.json",
                         Json{{"provisioning",
                               {{"equipment_config", {{"in_kil", 220.0}}},
                                {"company", {{"nome_fantasia", "Concreteira Boa Obra"}}}}}});
  teste::RoteiroDialogos dialogos;
  QPointer<JanelaConta> j = abrir();
  ASSERT_TRUE(j);
  j->campo_email()->setText(EMAIL);
  j->campo_senha()->setText(SENHA);
  ASSERT_TRUE(j->entrar());
  ASSERT_TRUE(esperar([&] { return !dialogos.pedidos().empty(); }));
  EXPECT_EQ(dialogos.pedidos()[0].titulo, "Cadastro conectado");
  EXPECT_TRUE(dialogos.pedidos()[0].texto.contains("Detalhes: "));
  EXPECT_TRUE(dialogos.pedidos()[0].texto.contains("configuracao_equipamento.json"));
  EXPECT_TRUE(servico_->autenticado());
  EXPECT_EQ(j->painel(), 1);
  EXPECT_EQ(conteudo(ce::caminho_configuracao()), antes);
  EXPECT_EQ(pe::texto_campo(janela_->sessao().perfil_empresa(), "nome_fantasia"),
            "Concreteira Boa Obra");
  j->close();
}

}  // namespace
}  // namespace korva
