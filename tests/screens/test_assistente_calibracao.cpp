// The calibration assistant driven through its stages against the simulated indicator on a
// virtual serial line, read by a real acquisition service; the records file and the equipment
// configuration checked on disk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "base/arquivo_json.h"
#include "base/caminhos.h"
#include "base/geometria_ferramenta.h"
#include "press/hardware_n1500.h"
#include "screens/assistente_calibracao.h"
#include "settings/calibracao_n1500.h"
#include "settings/configuracao_equipamento.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/pty_par.h"
#include "support/sobreposicao.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

using assistente_calibracao::AssistenteCalibracao;
namespace cal = calibracao_n1500;
using teste::esperar;

constexpr int NAO = 0, SIM = 1;  // the buttons of a question, left to right

// A few literals with accented text compare unequal to the very same QString through EXPECT_EQ
// on this Qt (the bytes are identical): those are made QStrings first.
QString u8s(const char* texto) { return QString::fromUtf8(texto); }

// A file that cannot be opened reads as an empty array, the same as an empty file, so callers
// compare contents here and check existence separately with QFile::exists.
QByteArray ler(const QString& caminho) {
  QFile f(caminho);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test an emptied data folder, a pty pair and freshly written settings. The simulator
// and the window are started by the tests themselves, because some need the window open before
// anything answers on the line.
class Assistente : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The data folder is fixed once per process, before anything asks for it; it is called
    // "dados" like the program's own, which the final message names.
    static QTemporaryDir raiz;
    // The temporary folder is a function static, so it lasts until the process ends and the path
    // stays valid for the tests that follow.
    qputenv("KDX_KORVA_DATA_DIR", (raiz.path() + "/dados").toUtf8());
    QDir().mkpath(raiz.path() + "/dados");
    aplicar_estilos();
  }

  void SetUp() override {
    // The success message checked later contains "dados/", so the folder name matters. A failure
    // here returns before the deletion loop and keeps the test body from running.
    ASSERT_EQ(QFileInfo(caminhos::PASTA_DADOS()).fileName(), "dados");
    // The folder is shared by the whole process, so what an earlier test left must go. Directories
    // are handled too, since one test puts a folder where the records file belongs.
    for (const QString& f :
         QDir(caminhos::PASTA_DADOS()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
      QFileInfo(dados(f)).isDir() ? (void)QDir(dados(f)).removeRecursively()
                                  : (void)QFile::remove(dados(f));
    ASSERT_TRUE(par_.ok());
    // The link reads two decimals; the configuration's mirror holds three: finishing must not
    // move the link's scale.
    Json link = CONFIG_PADRAO;
    // The program opens side A of the pair and the simulator is given side B, so what one writes
    // the other reads.
    link["porta"] = par_.lado_a().toStdString();
    link["timeout_s"] = "0.3";
    ASSERT_TRUE(gravar_json_atomico(caminho_config_n1500(), link));
    Json config = configuracao_equipamento::CONFIG_PADRAO();
    config["casas_decimais"] = 3;
    config["acalh"] = 0.0;  // a stored zero proposes 35,00
    // With no name stored, starting is refused until a test types one, which lets the missing-name
    // message be checked.
    config["responsavel"] = "";
    ASSERT_TRUE(gravar_json_atomico(dados("configuracao_equipamento.json"), config, 4));
  }

  // reset() destroys the window even when close() is refused, as it can be with a procedure still
  // running. Tests that let the window delete itself leave janela_ empty and skip this.
  void TearDown() override {
    if (janela_) {
      janela_->close();
      janela_.reset();
    }
  }

  static QString dados(const QString& nome) { return caminhos::PASTA_DADOS() + "/" + nome; }

  // The load is constant at 12.34, and the live readings, differences and recorded values expected
  // in the tests all derive from it. Waiting for "pronto" keeps a test from timing the badge
  // against a process that has not started.
  void iniciar_simulador() {
    sim_ = std::make_unique<teste::Processo>(
        teste::caminho_simulador(),
        QStringList{"--porta", par_.lado_b(), "--perfil", "constante", "--carga", "12.34"});
    ASSERT_TRUE(sim_->esperar_saida("pronto", 5000)) << sim_->saida().toStdString();
  }

  // The assistant over the test's own service.
  void abrir() {
    servico_ = std::make_unique<N1500HardwareService>();
    N1500HardwareService* servico = servico_.get();
    // The hook keeps copies of what it is given and then throws. The window must still close and
    // both files must still be written, so a failure in the caller's hook cannot undo a finished
    // registration.
    janela_ = std::make_unique<AssistenteCalibracao>(
        nullptr, servico, [this](const Json& config, const Json& registro) {
          // Copied before the throw, so a test can compare them with the files. If they are still
          // null, the hook was not reached.
          config_recebida_ = config;
          registro_recebido_ = registro;
          throw std::runtime_error("a hook that fails changes nothing");
        });
    janela_->resize(1120, 760);
    janela_->show();
  }

  // Compares the whole label, including the bullet and the two spaces after it, and gives up after
  // ms milliseconds.
  bool esperar_badge(const QString& texto, int ms = 8000) {
    return esperar([&] { return janela_->label_badge()->text() == texto; }, ms);
  }

  // Members are destroyed in reverse order: the window, then the service, then the simulator and
  // last the line, so the pty pair outlasts both of its users.
  teste::ParPty par_;
  std::unique_ptr<teste::Processo> sim_;
  std::unique_ptr<N1500HardwareService> servico_;  // outlives the window that reads it
  std::unique_ptr<AssistenteCalibracao> janela_;
  Json config_recebida_, registro_recebido_;
};

// One procedure from preparation to the files on disk. The blocks build on each other: the three
// captured points, the step back and the second ACALH confirmation all reappear in the record
// checked at the end.
TEST_F(Assistente, ProcedimentoCompletoERegistro) {
  iniciar_simulador();
  // Taken before the window exists, so the byte comparison at the end covers everything the
  // assistant does.
  const QByteArray link_antes = ler(caminho_config_n1500());
  abrir();
  AssistenteCalibracao* j = janela_.get();
  EXPECT_EQ(j->windowTitle(), "KDX Korva · Assistente de Calibração");
  EXPECT_FALSE(j->servico_proprio());
  EXPECT_EQ(j->label_nota_servico()->text(),
            "O Korva reutiliza a comunicação já ativa com o N1500 e registra cada etapa. ACALL, "
            "ACALH e a confirmação P continuam sendo feitos no painel do indicador.");
  EXPECT_EQ(j->label_badge()->text(), "●  AGUARDANDO N1500");
  EXPECT_EQ(j->label_numero_etapa()->text(), "ETAPA 1 DE 4");
  EXPECT_EQ(j->label_titulo_etapa()->text(), "PREPARAÇÃO");
  EXPECT_TRUE(j->label_instrucao()->text().startsWith(
      "1. A comunicação ativa do KDX Korva será reutilizada; não abra o Diagnóstico enquanto "
      "este assistente estiver em uso.\n\n2. Confirme"));
  EXPECT_EQ(j->campo_acall()->text(), "0,00");
  EXPECT_EQ(j->campo_acalh()->text(), "35,00");  // stored 0
  EXPECT_FALSE(j->botao_voltar()->isVisible());
  EXPECT_EQ(j->botao_avancar()->text(), "INICIAR PROCEDIMENTO");
  EXPECT_FALSE(j->botao_capturar()->isEnabled());
  EXPECT_EQ(j->label_status_verificacao()->text(), "Disponível após concluir ACALH");
  EXPECT_EQ(j->label_resumo()->text(), "Nenhuma comparação capturada.");

  ASSERT_TRUE(esperar_badge("●  N1500 ONLINE"));
  // The live load shows two decimals although the equipment configuration holds three.
  EXPECT_EQ(j->label_carga()->text(), "12,34");
  EXPECT_EQ(j->label_porta()->text(), "Porta: " + par_.lado_a());
  teste::capturar(j, "assistente_calibracao_etapa1");

  // Starting: equal references, then no one responsible, are refused; No to the question stays.
  {
    // Answers are used one per dialog, in order, as button positions. The two refusals are plain
    // messages, where 0 is the only button, and the third is the real question.
    teste::RoteiroDialogos roteiro({0, 0, NAO});
    // ACALL is 0,00, so an ACALH of 0 is equal to it and refused: the high reference must be
    // strictly greater. The name is empty as well, yet only the references are reported, so they
    // are checked first and one attempt shows one message.
    j->campo_acalh()->setText("0");
    j->iniciar();
    j->campo_acalh()->setText("35,00");
    j->iniciar();
    // The surrounding spaces are deliberate: the question, the record and the configuration must
    // all hold "Ana Técnica" trimmed.
    j->campo_responsavel()->setText("  Ana Técnica ");
    j->iniciar();
    ASSERT_EQ(roteiro.pedidos().size(), 3u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Referências");
    EXPECT_EQ(roteiro.pedidos()[0].texto, "ACALH deve ser maior que ACALL.");
    EXPECT_EQ(roteiro.pedidos()[1].titulo, "Responsável");
    EXPECT_EQ(roteiro.pedidos()[1].texto, "Informe o responsável pelo procedimento de calibração.");
    EXPECT_EQ(roteiro.pedidos()[2].titulo, "Iniciar calibração assistida");
    EXPECT_EQ(roteiro.pedidos()[2].texto,
              "ACALL: 0,00 tf\nACALH: 35,00 tf\nResponsável: Ana Técnica\n\nO Korva apenas "
              "acompanhará o procedimento; a tecla P continuará sendo pressionada fisicamente no "
              "N1500. Continuar?");
    // etapa() counts from zero while the label counts from one, so 0 is "ETAPA 1 DE 4" and 3 is
    // the final verification.
    EXPECT_EQ(j->etapa(), 0);
  }
  {
    teste::RoteiroDialogos roteiro({SIM, SIM, SIM});
    // The same button serves every stage: here it starts, then it confirms ACALL, then ACALH. Each
    // press asks one question, which uses up the three answers.
    j->botao_avancar()->invoke();
    EXPECT_EQ(j->etapa(), 1);
    EXPECT_EQ(j->label_numero_etapa()->text(), "ETAPA 2 DE 4");
    EXPECT_EQ(j->label_titulo_etapa()->text(), "ACALL · REFERÊNCIA BAIXA");
    EXPECT_EQ(j->label_instrucao()->text(),
              "No painel do N1500, entre na calibração automática e deixe ACALL em 0,00 tf.\n\n"
              "Com a prensa sem carga e a referência mínima estabilizada, pressione P no N1500 "
              "para confirmar o ponto baixo.\n\nDepois de pressionar P fisicamente, confirme "
              "abaixo.");
    EXPECT_EQ(j->botao_avancar()->text(), "PRESSIONEI P · ACALL CONFIRMADO");
    EXPECT_TRUE(j->botao_voltar()->isVisible());
    // The references and the name are locked once the procedure starts, so the values confirmed at
    // each stage are the ones that reach the record.
    EXPECT_FALSE(j->campo_acall()->isEnabled());
    EXPECT_FALSE(j->campo_responsavel()->isEnabled());

    j->botao_avancar()->invoke();
    EXPECT_EQ(j->etapa(), 2);
    EXPECT_EQ(
        j->label_instrucao()->text(),
        u8s("No painel do N1500, deixe ACALH em 35,00 tf.\n\nAplique carga lentamente. Quando o "
            "PADRÃO atingir exatamente 35,00 tf, estabilize a carga e pressione P no N1500.\n\n"
            "O valor grande à direita é a PV transmitida pelo N1500."));
    EXPECT_EQ(j->label_aviso()->text(),
              "Alvo do padrão: 35,00 tf. Confirme pelo padrão de referência, não pelo valor do "
              "N1500.");
    EXPECT_EQ(j->botao_avancar()->text(), u8s("PADRÃO EM 35,00 tf · PRESSIONEI P"));

    j->botao_avancar()->invoke();
    EXPECT_EQ(j->etapa(), 3);
    EXPECT_EQ(j->label_titulo_etapa()->text(), "VERIFICAÇÃO FINAL");
    EXPECT_EQ(j->botao_avancar()->text(), "FINALIZAR E REGISTRAR");
    EXPECT_EQ(j->label_status_verificacao()->text(), "Captura liberada");
    EXPECT_TRUE(j->botao_capturar()->isEnabled());
    EXPECT_EQ(roteiro.titulos(),
              (QStringList{"Iniciar calibração assistida", "Confirmar ACALL", "Confirmar ACALH"}));
    EXPECT_EQ(roteiro.pedidos()[1].texto,
              "Confirma que ACALL estava em 0,00 tf, a referência mínima estava aplicada e você "
              "pressionou P no N1500?");
    EXPECT_EQ(roteiro.pedidos()[2].texto,
              u8s("Confirma que o PADRÃO atingiu 35,00 tf, ACALH estava em 35,00 tf e você "
                  "pressionou P no N1500?"));
  }

  // Captures: a standard reading typed with a comma, one that is no number, one of zero.
  {
    // No answers are scripted because a valid capture asks nothing. Of the four entries only
    // "doze" brings up a message.
    teste::RoteiroDialogos roteiro;
    // Comma and point are both accepted as the decimal separator, and zero is a valid reading, so
    // three of the four entries become points.
    for (const char* padrao : {"12,3", "doze", "0", "12.4"}) {
      j->campo_padrao()->setText(padrao);
      QTest::keyClick(j->campo_padrao(), Qt::Key_Return);
    }
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Padrão de referência");
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Digite a leitura atual do padrão em tf.");
  }
  QTableWidget* t = j->tabela();
  ASSERT_EQ(t->rowCount(), 3);
  auto linha = [t](int i) {
    QStringList l;
    for (int c = 0; c < t->columnCount(); ++c) l << t->item(i, c)->text();
    return l;
  };
  // The difference is indicator minus standard: 12.340 - 12.300 = +0.040, and 0.040 / 12.300 =
  // 0.325%.
  EXPECT_EQ(linha(0), (QStringList{"1", "12,300", "12,340", "+0,040", "+0,325%", "0,5"}));
  // With a standard of zero the relative error would divide by zero, so the point keeps its
  // absolute difference and shows a dash for both the percentage and the class.
  EXPECT_EQ(linha(1), (QStringList{"2", "0,000", "12,340", "+12,340", "-", "-"}));
  // A reading below the standard keeps its sign: 12.340 - 12.400 = -0.060, and -0.060 / 12.400 =
  // -0.484%.
  EXPECT_EQ(linha(2), (QStringList{"3", "12,400", "12,340", "-0,060", "-0,484%", "0,5"}));
  // The two maxima come from different points. The absolute one is point 2, at 12,340 tf; the
  // relative one is point 3, compared by magnitude, so -0,484% beats +0,325%, and point 2 has no
  // percentage to compete with.
  EXPECT_EQ(j->label_resumo()->text(),
            "Pontos: 3  ·  Maior diferença absoluta: 12,340 tf  ·  Maior diferença relativa: "
            "0,484%");
  // The overall class comes from the points that have one; the point at zero does not spoil it.
  EXPECT_TRUE(j->label_classe()->text().endsWith(": 0,5"));
  EXPECT_TRUE(j->campo_padrao()->text().isEmpty());
  teste::capturar(j, "assistente_calibracao_etapa4");

  // Back from the verification asks first (No stays); the points survive a second ACALH.
  {
    // The answers decline the first step back, accept the second, and then confirm ACALH again.
    teste::RoteiroDialogos roteiro({NAO, SIM, SIM});
    j->voltar();
    EXPECT_EQ(j->etapa(), 3);
    j->botao_voltar()->invoke();
    EXPECT_EQ(j->etapa(), 2);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Voltar");
    EXPECT_EQ(roteiro.pedidos()[0].texto,
              "Existem pontos de verificação capturados. Deseja voltar mesmo assim?");
    EXPECT_TRUE(j->botao_capturar()->isEnabled());  // stays enabled, captures nothing here
    j->campo_padrao()->setText("10");
    // The window is at the ACALH stage here, so a valid number and an enabled button still add no
    // point.
    j->capturar();
    EXPECT_EQ(j->pontos().size(), 3u);
    // Confirming again appends a second event instead of replacing the first, which is why the
    // record later lists "acalh_confirmado" twice.
    j->confirmar_acalh();
    EXPECT_EQ(j->etapa(), 3);
    EXPECT_EQ(t->rowCount(), 3);
  }

  // Closing in the middle asks; No keeps the window.
  {
    teste::RoteiroDialogos roteiro({NAO});
    j->close();
    EXPECT_TRUE(j->isVisible());
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Fechar assistente");
    EXPECT_EQ(roteiro.pedidos()[0].texto,
              "Existe um procedimento de calibração em andamento.\n\nFechar o assistente não "
              "desfaz ajustes já confirmados fisicamente no N1500.\n\nDeseja fechar mesmo assim?");
  }

  // Finishing: No first, then Yes; the message names the file, the window closes unasked.
  cal::definir_relogio([] { return QDateTime(QDate(2026, 8, 11), QTime(15, 0, 0)); });
  {
    // Two answers for three dialogs: the question declined, the question accepted, and the closing
    // message, which needs none. A total of exactly three also shows that closing after
    // registration does not ask about a procedure in progress.
    teste::RoteiroDialogos roteiro({NAO, SIM});
    j->finalizar();
    EXPECT_EQ(j->etapa(), 3);
    // Declining must leave no trace, not even an empty records file.
    EXPECT_FALSE(QFile::exists(dados("ajustes_calibracao_n1500.json")));
    j->finalizar();
    ASSERT_EQ(roteiro.pedidos().size(), 3u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Finalizar procedimento");
    EXPECT_EQ(roteiro.pedidos()[0].texto,
              "Deseja finalizar e registrar esta calibração assistida?\n\nO registro documenta o "
              "procedimento realizado, mas não substitui um certificado de calibração.");
    EXPECT_EQ(roteiro.pedidos()[2].titulo, "Calibração assistida");
    EXPECT_EQ(roteiro.pedidos()[2].texto,
              "Procedimento registrado com sucesso.\n\nO histórico foi salvo em " +
                  QDir::toNativeSeparators("dados/ajustes_calibracao_n1500.json") + ".");
  }
  // An empty function takes the fixed clock away again. The clock is set through a free function
  // and not on this window, so later tests would otherwise keep the fixed date.
  cal::definir_relogio({});
  EXPECT_FALSE(j->isVisible());

  const Json registros = cal::carregar_registros(dados("ajustes_calibracao_n1500.json"));
  ASSERT_EQ(registros.size(), 1u);
  const Json& r = registros[0];
  // The hook receives the very record that went to the file, so a caller can use it without
  // reading the file back.
  EXPECT_EQ(r, registro_recebido_);
  EXPECT_EQ(r["tipo"], "calibracao_automatica_n1500_assistida");
  // The clock was fixed only just before finishing, so the end time can be checked exactly, while
  // the times of the earlier steps are left unchecked.
  EXPECT_EQ(r["fim"], "2026-08-11T15:00:00");
  EXPECT_EQ(r["acall_tf"], 0.0);
  EXPECT_EQ(r["acalh_tf"], 35.0);
  EXPECT_EQ(r["responsavel"], "Ana Técnica");
  EXPECT_EQ(r["porta"], par_.lado_a().toStdString());
  EXPECT_EQ(r["config_equipamento"]["casas_decimais"], 3);
  QStringList eventos;
  for (const Json& e : r["eventos"])
    eventos << QString::fromStdString(e["evento"].get<std::string>());
  // Stepping back adds no event and removes none, so the history shows both ACALH confirmations in
  // order.
  EXPECT_EQ(eventos, (QStringList{"procedimento_iniciado", "acall_confirmado", "acalh_confirmado",
                                  "acalh_confirmado"}));
  EXPECT_EQ(r["eventos"][0]["responsavel"], "Ana Técnica");
  // The start event stores the reading as pv_n1500_tf, while the confirmations use
  // pv_n1500_no_instante_tf; readers of the file must tell the two keys apart.
  EXPECT_EQ(r["eventos"][0]["pv_n1500_tf"], 12.34);
  EXPECT_EQ(r["eventos"][2]["pv_n1500_no_instante_tf"], 12.34);
  EXPECT_EQ(r["eventos"][3]["referencia_tf"], 35.0);
  ASSERT_EQ(r["verificacao"].size(), 3u);
  // The undefined percentage is stored as JSON null, not as zero, which would read as a perfect
  // point.
  EXPECT_EQ(r["verificacao"][1]["erro_pct"], nullptr);
  EXPECT_EQ(r["verificacao"][2]["classe_iso7500"], "0,5");

  const Json config =
      configuracao_equipamento::carregar_configuracao(dados("configuracao_equipamento.json"));
  EXPECT_EQ(config, config_recebida_);
  EXPECT_EQ(config["acall"], 0.0);
  EXPECT_EQ(config["acalh"], 35.0);
  EXPECT_EQ(config["responsavel"], "Ana Técnica");
  // The configuration holds the date as day/month/year text, unlike the ISO date and time in the
  // record.
  EXPECT_EQ(config["ultima_calibracao"], "11/08/2026");
  EXPECT_EQ(config["casas_decimais"], 3);
  EXPECT_EQ(ler(caminho_config_n1500()), link_antes);
  EXPECT_EQ(cal::pior_classe_ultimo_procedimento(dados("ajustes_calibracao_n1500.json")), "0,5");
}

// A failed write must leave the procedure where it was, so the operator can finish again without
// repeating the physical steps.
TEST_F(Assistente, RegistroQueFalhaMantemEtapaEArquivos) {
  iniciar_simulador();
  abrir();
  AssistenteCalibracao* j = janela_.get();
  ASSERT_TRUE(esperar_badge("●  N1500 ONLINE"));
  j->campo_responsavel()->setText("Ana");
  {
    teste::RoteiroDialogos roteiro({SIM, SIM, SIM});
    j->iniciar();
    j->confirmar_acall();
    j->confirmar_acalh();
    ASSERT_EQ(j->etapa(), 3);
  }
  // A folder where the records go: nothing can be written, nothing changes.
  const QString registros = dados("ajustes_calibracao_n1500.json");
  // A directory with the name of the records file makes the write fail without depending on file
  // permissions.
  QDir().mkpath(registros);
  const QByteArray config = ler(dados("configuracao_equipamento.json"));
  {
    // One answer for the question; the second dialog is the error message. Only its beginning is
    // compared, because the rest is the reason reported for the failure.
    teste::RoteiroDialogos roteiro({SIM});
    j->finalizar();
    ASSERT_EQ(roteiro.pedidos().size(), 2u);
    EXPECT_EQ(roteiro.pedidos()[1].titulo, "Registro");
    EXPECT_TRUE(
        roteiro.pedidos()[1].texto.startsWith("Não foi possível salvar o registro.\n\nErro: "))
        << roteiro.pedidos()[1].texto.toStdString();
  }
  EXPECT_EQ(j->etapa(), 3);
  EXPECT_TRUE(j->isVisible());
  // The configuration must not gain a new calibration date when there is no record behind it.
  EXPECT_EQ(ler(dados("configuracao_equipamento.json")), config);
  EXPECT_TRUE(registro_recebido_.is_null());

  // Mended, the same procedure registers.
  QDir(registros).removeRecursively();
  {
    teste::RoteiroDialogos roteiro({SIM});
    j->finalizar();
  }
  EXPECT_FALSE(j->isVisible());
  // Exactly one record: the failed attempt leaves no duplicate for the next one to write.
  EXPECT_EQ(cal::carregar_registros(registros).size(), 1u);
}

// Covers both directions of a lost link: the window opened before anything answers, and the
// indicator disappearing once the procedure has reached the verification.
TEST_F(Assistente, IndicadorOffline) {
  abrir();
  AssistenteCalibracao* j = janela_.get();
  ASSERT_TRUE(esperar_badge("●  N1500 OFFLINE"));
  EXPECT_EQ(j->label_carga()->text(), "--,--");
  // With the name filled in and the references valid, being offline is the only reason left to
  // refuse the start.
  j->campo_responsavel()->setText("Ana");
  {
    teste::RoteiroDialogos roteiro;
    j->iniciar();
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "N1500 offline");
    EXPECT_EQ(roteiro.pedidos()[0].texto,
              "O N1500 precisa estar online antes de iniciar o procedimento.");
    EXPECT_EQ(j->etapa(), 0);
  }

  // The simulator starts with the window already open, so the service has to recover by itself on
  // the same port.
  iniciar_simulador();
  ASSERT_TRUE(esperar_badge("●  N1500 ONLINE"));
  {
    teste::RoteiroDialogos roteiro({SIM, SIM, SIM});
    j->iniciar();
    j->confirmar_acall();
    j->confirmar_acalh();
    ASSERT_EQ(j->etapa(), 3);
  }
  // The indicator goes away: the live card says why; captures and confirmations are refused.
  sim_->parar();
  ASSERT_TRUE(esperar_badge("●  N1500 OFFLINE", 12000));
  EXPECT_EQ(j->label_carga()->text(), "--,--");
  // When offline, the port label gains a separator and a reason. Only the fixed part is compared,
  // and the failure output prints the whole text.
  EXPECT_TRUE(j->label_porta()->text().startsWith("Porta: " + par_.lado_a() + " · "))
      << j->label_porta()->text().toStdString();
  {
    teste::RoteiroDialogos roteiro({SIM});
    j->campo_padrao()->setText("12");
    j->capturar();
    j->voltar();  // no points: no question
    j->confirmar_acalh();
    // Two messages for three calls: the capture and the confirmation are refused, and the step
    // back between them is silent.
    EXPECT_EQ(roteiro.titulos(), (QStringList{"N1500 offline", "N1500 offline"}));
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Não há uma PV válida do N1500 para comparar.");
    EXPECT_EQ(roteiro.pedidos()[1].texto,
              "A comunicação foi perdida. Não avance até restabelecê-la.");
    // The step back worked without a link, from 3 to 2, and the refused confirmation did not
    // advance again.
    EXPECT_EQ(j->etapa(), 2);
    EXPECT_TRUE(j->pontos().empty());
  }
}

// The indicator falls silent while the link waits 6 s for its answer: the service still says
// online with its last reading, but no reading arrives, so the assistant shows no live load and
// confirms nothing with it.
TEST_F(Assistente, LeituraAntigaNaoEOnline) {
  Json link = CONFIG_PADRAO;
  link["porta"] = par_.lado_a().toStdString();
  link["timeout_s"] = "6";
  // This replaces the link written by SetUp and has to happen before abrir(), which creates the
  // service.
  ASSERT_TRUE(gravar_json_atomico(caminho_config_n1500(), link));
  sim_ = std::make_unique<teste::Processo>(
      teste::caminho_simulador(), QStringList{"--porta", par_.lado_b(), "--perfil", "constante",
                                              "--carga", "12.34", "--silencio-apos", "3"});
  ASSERT_TRUE(sim_->esperar_saida("pronto", 5000)) << sim_->saida().toStdString();
  abrir();
  AssistenteCalibracao* j = janela_.get();
  ASSERT_TRUE(esperar_badge("●  N1500 ONLINE", 2500));
  // The 5 s allowed here is shorter than the link's 6 s time-out, so the badge has to change
  // because of the age of the last reading, not because a request failed.
  ASSERT_TRUE(esperar_badge("●  N1500 OFFLINE", 5000));
  EXPECT_TRUE(servico_->snapshot().online);  // the service has not noticed yet
  EXPECT_EQ(j->label_carga()->text(), "--,--");
  j->campo_responsavel()->setText("Ana");
  teste::RoteiroDialogos roteiro;
  // Starting must apply the same age check as the badge; relying on the service's online flag
  // alone would let it through.
  j->iniciar();
  EXPECT_EQ(roteiro.titulos(), QStringList{"N1500 offline"});
  EXPECT_EQ(j->etapa(), 0);
}

TEST_F(Assistente, ServicoProprioJanelaETeclado) {
  iniciar_simulador();
  QWidget pai;
  pai.resize(400, 300);
  pai.show();
  // A null service makes the window create its own. It deletes itself on closing, so it is held by
  // a QPointer, which turns null at that moment, and not by the fixture's janela_.
  QPointer<AssistenteCalibracao> j = assistente_calibracao::abrir_janela(&pai, nullptr, {});
  ASSERT_TRUE(j);
  EXPECT_TRUE(j->servico_proprio());
  EXPECT_TRUE(j->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(j->windowModality(), Qt::ApplicationModal);
  EXPECT_LE(j->minimumWidth(), j->width());
  EXPECT_LE(j->width(), REGRA_ASSISTENTE.maxima_w);
  EXPECT_EQ(j->label_nota_servico()->text(),
            "O Korva acompanha o procedimento e registra cada etapa. ACALL, ACALH e a "
            "confirmação P continuam sendo feitos no painel do N1500.");
  EXPECT_TRUE(j->label_instrucao()->text().startsWith(
      "1. Feche o KDX Korva principal e o Diagnóstico para que apenas este assistente utilize a "
      "porta COM."));
  ASSERT_TRUE(esperar([&] { return j->label_badge()->text() == "●  N1500 ONLINE"; }, 8000));
  N1500HardwareService* servico = j->servico();
  EXPECT_TRUE(servico->worker_vivo());

  // A narrow window stacks the cards; the content never asks for more width than it has.
  j->resize(640, 440);
  // The column layout is read only after pending events have run, since the resize may still have
  // layout work queued.
  QCoreApplication::processEvents();
  EXPECT_FALSE(j->lado_a_lado());
  // The whole stacked content, for a person to look at.
  if (!qEnvironmentVariableIsEmpty("KORVA_CAPTURAS"))
    j->rolagem()->widget()->grab().save(qEnvironmentVariable("KORVA_CAPTURAS") +
                                        "/assistente_calibracao_conteudo_640.png");
  EXPECT_LE(j->rolagem()->widget()->minimumSizeHint().width(), j->rolagem()->viewport()->width());
  j->resize(1366, 768);
  QCoreApplication::processEvents();
  EXPECT_TRUE(j->lado_a_lado());

  // Tab walks the fields, then the enabled buttons and the standard's reading.
  QApplication::setActiveWindow(j);
  j->campo_acall()->setFocus();
  // The hidden back button and the disabled capture button are skipped, which is why the
  // standard's field follows the advance button directly.
  for (QWidget* proximo : std::vector<QWidget*>{j->campo_acalh(), j->campo_responsavel(),
                                                j->botao_avancar(), j->campo_padrao()}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), proximo);
  }
  // Return in a field of the first stage starts (here: asked and declined).
  {
    teste::RoteiroDialogos roteiro({NAO});
    j->campo_responsavel()->setText("Ana");
    // Declining keeps the window at the first stage, which the start further down depends on.
    QTest::keyClick(j->campo_responsavel(), Qt::Key_Return);
    EXPECT_EQ(roteiro.titulos(), QStringList{"Iniciar calibração assistida"});
  }

  // The wheel: one notch down scrolls one step, anywhere over the content.
  QScrollBar* barra = j->rolagem()->verticalScrollBar();
  j->resize(820, 560);
  QCoreApplication::processEvents();
  // Without anything to scroll, the wheel check below would prove nothing.
  ASSERT_GT(barra->maximum(), 0);
  barra->setValue(0);
  // An angle delta of -240 is two notches of 120, hence the two single steps expected.
  QWheelEvent roda(QPointF(10, 10), j->rolagem()->viewport()->mapToGlobal(QPointF(10, 10)),
                   QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                   false);
  QCoreApplication::sendEvent(j->rolagem()->viewport(), &roda);
  EXPECT_EQ(barra->value(), 2 * barra->singleStep());

  // Starting scrolls back to the top shortly after the stage changes.
  {
    teste::RoteiroDialogos roteiro({SIM});
    j->iniciar();
    EXPECT_EQ(j->etapa(), 1);
  }
  // The bar was left two steps down, so reaching zero shows a real movement; it comes after the
  // stage change and has to be waited for.
  EXPECT_TRUE(esperar([&] { return barra->value() == 0; }, 1000));
  EXPECT_EQ(QApplication::focusWidget(), j->botao_avancar());

  // Escape is the close button: asked while a procedure runs; Yes closes, stops the own service,
  // deletes the window.
  {
    teste::RoteiroDialogos roteiro({SIM});
    QTest::keyClick(j->botao_avancar(), Qt::Key_Escape);
    EXPECT_EQ(roteiro.titulos(), QStringList{"Fechar assistente"});
  }
  EXPECT_TRUE(esperar([&] { return j.isNull(); }, 5000));
  // The service belonged to the window and is gone with it, so the check uses the process-wide
  // count. The fixture created no service in this test, so the count must be zero.
  EXPECT_EQ(N1500HardwareService::workers_no_processo(), 0);  // its own service stopped
  EXPECT_TRUE(QFile::exists(dados("configuracao_equipamento.json")));
  EXPECT_FALSE(QFile::exists(dados("ajustes_calibracao_n1500.json")));  // nothing recorded
}

}  // namespace
}  // namespace korva

namespace korva {
namespace {

// On each monitor the window fits the work area; on the smallest its content scrolls inside,
// no text is cut, nothing overlaps and every button can be reached.
TEST_F(Assistente, CabeEmCadaMonitor) {
  // No simulator is started, so the layout is checked in its offline state.
  abrir();
  AssistenteCalibracao* j = janela_.get();
  for (const QSize monitor : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    SCOPED_TRACE(testing::Message() << monitor.width() << "x" << monitor.height());
    // The geometry is computed from the listed size and not from the real screen, so the result
    // does not depend on the machine running the test.
    const GeometriaJanela g =
        geometria_janela_ferramenta({0, 0, monitor.width(), monitor.height()}, REGRA_ASSISTENTE);
    // resize() is bounded by the minimum size, so the minimum for this monitor goes first; a
    // larger one from before would stop the window from shrinking.
    j->setMinimumSize(g.largura_minima, g.altura_minima);
    j->resize(g.largura, g.altura);
    j->move(g.x, g.y);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QRect(QPoint(), monitor).contains(j->geometry())) << "fora da tela";
    // If the content needed more width than the viewport, a narrow monitor would have to scroll
    // sideways as well as down.
    EXPECT_LE(j->rolagem()->widget()->minimumSizeHint().width(), j->rolagem()->viewport()->width());
    teste::verificar_janela(j);
    teste::capturar(j,
                    qPrintable(QStringLiteral("assistente_calibracao_monitor_%1x%2")
                                   .arg(monitor.width())
                                   .arg(monitor.height())),
                    {j->size()});
  }
}

}  // namespace
}  // namespace korva
