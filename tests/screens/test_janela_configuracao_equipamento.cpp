// The equipment configuration window over real files in a temporary folder: its placement, the
// fields from the file, the checks and their warnings, the suggested IN.HI, the save into both
// files, the tools opened after a silent save, the keyboard and the wheel; then the main window
// behind the password, taking a saved configuration in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <array>

#include "app/janela_principal.h"
#include "base/caminhos.h"
#include "base/formato.h"
#include "base/geometria_ferramenta.h"
#include "press/hardware_n1500.h"
#include "run/controlador_ensaio.h"
#include "screens/acesso_admin.h"
#include "screens/janela_configuracao_equipamento.h"
#include "screens/tela_inicio.h"
#include "screens/tela_novo_ensaio.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "support/pty_par.h"
#include "support/sobreposicao.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

namespace ce = configuracao_equipamento;

// The data folder is fixed once per process, before anything asks for it.
const QString& pasta_dados() {
  // The folder is deleted when this static object is destroyed at process exit, so every caller
  // shares one folder for the whole run.
  static QTemporaryDir dados;
  static const QString caminho = [] {
    // Setting the variable sits inside the initialiser of a static, so it happens exactly once, on
    // the first call, and later calls only return the stored path.
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    return dados.path();
  }();
  return caminho;
}
// A namespace-scope reference makes the call run during static initialisation, before main starts
// the tests. Without it, the first reader of the data folder could resolve the path before the
// variable is set.
const QString& pasta_dados_definida = pasta_dados();

TEST(JanelasFerramenta, Geometria) {
  struct Caso {
    const char* nome;
    RegraJanelaFerramenta regra;
    plataforma::Retangulo area;
    std::array<int, 6> esperado;  // x, y, largura, altura, mínimos
  } casos[] = {
      {"configuração 1366", REGRA_CONFIGURACAO, {0, 0, 1366, 728}, {203, 20, 960, 688, 780, 560}},
      {"configuração 800", REGRA_CONFIGURACAO, {0, 0, 800, 600}, {20, 20, 760, 560, 760, 560}},
      // A screen smaller than the window's least size: the window still fits it, with room
      // for its frame and title bar, as the main window does there.
      {"configuração 640", REGRA_CONFIGURACAO, {0, 0, 640, 440}, {17, 41, 606, 358, 606, 358}},
      {"diagnóstico 640", REGRA_DIAGNOSTICO, {0, 0, 640, 440}, {17, 41, 606, 358, 606, 358}},
      {"assistente 640", REGRA_ASSISTENTE, {0, 0, 640, 440}, {17, 41, 606, 358, 606, 358}},
      // Only the axis that is short gives up.
      {"configuração baixa", REGRA_CONFIGURACAO, {0, 0, 1024, 500}, {32, 41, 960, 418, 780, 418}},
      {"assistente 780x600", REGRA_ASSISTENTE, {0, 0, 780, 600}, {17, 18, 746, 564, 746, 560}},
      {"configuração 2º monitor",
       REGRA_CONFIGURACAO,
       {1920, 0, 3840, 1040},
       {1920 + 480, 140, 960, 760, 780, 560}},
      {"diagnóstico 1366", REGRA_DIAGNOSTICO, {0, 0, 1366, 728}, {163, 20, 1040, 688, 680, 500}},
      {"assistente 1366", REGRA_ASSISTENTE, {0, 0, 1366, 728}, {123, 18, 1120, 692, 820, 560}},
      {"assistente 800", REGRA_ASSISTENTE, {0, 0, 800, 600}, {18, 18, 764, 564, 764, 560}},
  };
  for (const auto& c : casos) {
    const GeometriaJanela g = geometria_janela_ferramenta(c.area, c.regra);
    EXPECT_EQ((std::array{g.x, g.y, g.largura, g.altura, g.largura_minima, g.altura_minima}),
              c.esperado)
        << c.nome;
  }
}

// Each test gets its own temporary folder holding both files, so nothing saved by one test is seen
// by another.
class JanelaConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    config_ = tmp_.filePath("configuracao_equipamento.json");
    link_ = tmp_.filePath("comunicacao_n1500.json");
    // A fixed clock makes the time stamp written by a save predictable: SalvarGravaOsDoisArquivos
    // expects exactly 16/12/2026 09:05:07.
    ce::definir_relogio([] { return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)); });
  }
  // The clock is set through a free function and not on the window, so it has to be put back here
  // or it would stay in force for the tests that follow.
  void TearDown() override { ce::definir_relogio({}); }

  // The window gets no parent and no hardware service, and the caller owns it. Its two paths point
  // into the temporary folder, which keeps the tests away from the process-wide data folder.
  std::unique_ptr<JanelaConfiguracaoEquipamento> abrir(
      JanelaConfiguracaoEquipamento::AoSalvar ao_salvar = {}) {
    return std::make_unique<JanelaConfiguracaoEquipamento>(nullptr, std::move(ao_salvar), nullptr,
                                                           config_, link_);
  }
  // ASSERT_TRUE only leaves this helper: a failed write marks the test as failed, but the test
  // body carries on after the call.
  void gravar(const QString& caminho, const Json& j) {
    ASSERT_TRUE(gravar_json_atomico(caminho, j));
  }
  // A file that cannot be read as an object gives a default Json instead of an error, so a
  // comparison with expected content fails rather than throws.
  Json ler(const QString& caminho) { return ler_objeto_json(caminho).value_or(Json()); }

  QTemporaryDir tmp_;
  QString config_, link_;
};

// Values the fields cannot show as stored are adapted on opening: 150.9 tf selects "150 tf" (cut,
// not rounded to 151), and seven decimals select the last mask. The key for the input type is left
// out on purpose in the first file, so that field must come from the defaults.
TEST_F(JanelaConfig, CamposDoArquivo) {
  gravar(config_, {{"identificacao", "Prensa 2"},
                   {"capacidade_tf", 150.9},
                   {"casas_decimais", 7},
                   {"in_lol", 0},
                   {"in_kil", 160.5},
                   {"zero_automatico", false},
                   {"a_z_ran_pct", 1.5},
                   {"f_func", "KOLD — CONGELA MEDIDA"},
                   {"acall", 1.5},
                   {"acalh", 0},
                   {"responsavel", "Ana"},
                   {"ultima_calibracao", "02/12/2026"}});
  auto j = abrir();
  EXPECT_EQ(j->windowTitle(), "KDX Korva · Configuração do Equipamento");
  EXPECT_EQ(j->campo_identificacao()->text(), "Prensa 2");
  EXPECT_EQ(j->combo_capacidade()->currentText(), "150 tf");
  EXPECT_EQ(j->combo_in_type()->currentText(), "4-20 mA");
  // Seven decimals are more than the indicator has: shown as the last mask.
  EXPECT_EQ(j->combo_mascara()->currentText(), "0,000");
  // IN.LOL and IN.KIL follow the mask in force, three decimals here, while A.Z.RAN below keeps two
  // decimals whatever the mask is.
  EXPECT_EQ(j->campo_in_lol()->text(), "0,000");
  EXPECT_EQ(j->campo_in_kil()->text(), "160,500");
  EXPECT_FALSE(j->caixa_zero_automatico()->isChecked());
  EXPECT_EQ(j->campo_a_z_ran()->text(), "1,50");
  EXPECT_EQ(j->combo_f_func()->currentText(), "KOLD — CONGELA MEDIDA");
  // A stored zero reference is shown as it is here: the default is the assistant's proposal.
  EXPECT_EQ(j->label_referencias()->text(),
            "Referência baixa: 1,50 tf   ·   Referência alta: 0,00 tf");
  EXPECT_EQ(j->label_ultima_calibracao()->text(),
            "Última calibração: 02/12/2026   ·   Responsável: Ana");

  // A missing file: created with the defaults, the cards say nothing was registered.
  QFile::remove(config_);
  auto k = abrir();
  EXPECT_TRUE(QFile::exists(config_));
  EXPECT_EQ(k->combo_capacidade()->currentText(), "100 tf");
  EXPECT_EQ(k->combo_mascara()->currentText(), "0,00");
  EXPECT_EQ(k->campo_in_kil()->text(), "110,00");
  EXPECT_TRUE(k->caixa_zero_automatico()->isChecked());
  EXPECT_EQ(k->combo_f_func()->currentText(), "HI — MOSTRA MÁXIMO");
  EXPECT_EQ(k->label_referencias()->text(),
            "Referência baixa: 0,00 tf   ·   Referência alta: 35,00 tf");
  EXPECT_EQ(k->label_ultima_calibracao()->text(),
            "Última calibração: Não registrada   ·   Responsável: Não informado");
}

// The capacities 70 and 100 carry a suggestion (75 and 110), while 150 and 200 have none. A
// suggestion is written with the mask in force at that moment, so 75 becomes "75,000" under
// "0,000". Without a suggestion the typed text is left untouched, not even reformatted.
TEST_F(JanelaConfig, SugestaoDeInHi) {
  auto j = abrir();
  j->campo_in_kil()->setText("123,4");
  j->escolher_capacidade("150 tf");  // no suggestion: the field stays
  EXPECT_EQ(j->campo_in_kil()->text(), "123,4");
  EXPECT_EQ(j->combo_capacidade()->currentText(), "150 tf");
  j->combo_mascara()->setCurrentText("0,000");
  j->escolher_capacidade("70 tf");
  EXPECT_EQ(j->campo_in_kil()->text(), "75,000");
  j->combo_mascara()->setCurrentText("0");
  j->escolher_capacidade("100 tf");
  EXPECT_EQ(j->campo_in_kil()->text(), "110");
  j->escolher_capacidade("200 tf");
  EXPECT_EQ(j->campo_in_kil()->text(), "110");
}

// Each row fails at most one check, so the expected text identifies which check fired. An empty
// IN.LOL is reported as invalid, but an empty IN.KIL gets the comparison message. The bounds of
// A.Z.RAN are inclusive: 0 and 2,00 pass, -0,01 and 2,01 do not. IN.LOL may be negative, as -5
// with an IN.KIL of 0 shows.
TEST_F(JanelaConfig, ChecagensRecusamSemGravar) {
  struct Caso {
    const char *in_lol, *in_kil, *a_z_ran, *aviso;
  } casos[] = {
      {"", "110", "2", "Informe um valor válido para IN.LOL."},
      {"abc", "110", "2", "Informe um valor válido para IN.LOL."},
      {"0", "0", "2", "IN.HI / IN.KIL deve ser maior que IN.LO / IN.LOL."},
      {"0", "", "2", "IN.HI / IN.KIL deve ser maior que IN.LO / IN.LOL."},
      {"10", "9,99", "2", "IN.HI / IN.KIL deve ser maior que IN.LO / IN.LOL."},
      {"0", "0,01", "2,01", "A.Z.RAN deve estar entre 0,00% e 2,00%."},
      {"0", "0,01", "-0,01", "A.Z.RAN deve estar entre 0,00% e 2,00%."},
      {"0", "0,01", "", "A.Z.RAN deve estar entre 0,00% e 2,00%."},
      {"0", "0,01", "2,00", nullptr},
      {"-5", "0", "0", nullptr},
  };
  for (const auto& c : casos) {
    // Removing the file makes the next window recreate the defaults, so a row that saved
    // successfully does not change the starting point of the following one.
    QFile::remove(config_);
    int chamadas = 0;
    auto j = abrir([&](const Json&) { ++chamadas; });
    // The content is read after the window opened, because opening is what creates the file.
    const Json antes = ler(config_);
    j->show();
    // The recorder is new in each round, so its list of dialogs starts empty and the count below
    // belongs to this row alone.
    teste::RoteiroDialogos roteiro;
    j->campo_in_lol()->setText(c.in_lol);
    j->campo_in_kil()->setText(c.in_kil);
    j->campo_a_z_ran()->setText(c.a_z_ran);
    const std::optional<Json> r = j->salvar(true, true);
    // Success and refusal both show exactly one dialog. The assertion also protects the reads of
    // the first entry that follow.
    ASSERT_EQ(roteiro.pedidos().size(), 1u) << c.in_lol << " " << c.in_kil << " " << c.a_z_ran;
    if (c.aviso) {
      EXPECT_FALSE(r);
      EXPECT_EQ(roteiro.pedidos()[0].titulo, "Configuração");
      EXPECT_EQ(roteiro.pedidos()[0].texto, c.aviso);
      EXPECT_EQ(ler(config_), antes);
      EXPECT_EQ(chamadas, 0);
      EXPECT_TRUE(j->isVisible());
    } else {
      ASSERT_TRUE(r);
      EXPECT_EQ(roteiro.pedidos()[0].texto, "Configuração do equipamento salva com sucesso.");
      EXPECT_EQ(chamadas, 1);
      EXPECT_FALSE(j->isVisible());
    }
  }
  // A capacity that is not a number (a stored value shown as it is).
  gravar(config_, {{"capacidade_tf", "grande"}});
  auto j = abrir();
  // Selecting a text in a list that cannot be edited works only if the item exists, so the
  // unreadable capacity is added before it is chosen.
  j->combo_capacidade()->addItem("muita tf");
  j->combo_capacidade()->setCurrentText("muita tf");
  teste::RoteiroDialogos roteiro;
  // A refused check shows its warning even with both arguments false; they do not silence
  // failures.
  EXPECT_FALSE(j->salvar(false, false));
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Capacidade nominal inválida.");
}

// The two files are treated differently by a save. The configuration is rebuilt from the window's
// own keys, so an unknown key disappears, while the link file keeps its other keys and only its
// decimals change.
TEST_F(JanelaConfig, SalvarGravaOsDoisArquivos) {
  gravar(config_, {{"identificacao", "x"}, {"chave_da_nuvem", 7}, {"acall", 0.5}});
  gravar(link_, {{"porta", "/dev/ttyUSB0"}, {"casas_decimais", "2"}, {"endereco", "3"}});
  Json recebido;
  auto j = abrir([&](const Json& c) { recebido = c; });
  j->show();
  // A name made only of spaces counts as empty and is replaced by the default name in the saved
  // file.
  j->campo_identificacao()->setText("   ");
  j->combo_mascara()->setCurrentText("0");
  // The mask chosen above has no decimals, yet 75,5 is stored as 75.5: the mask governs how values
  // are shown, not the precision of what is saved.
  j->campo_in_kil()->setText("75,5");
  // Meanwhile the calibration assistant registered a procedure: its values are kept.
  Json assistente = ler(config_);
  // The window was opened when this value was 0.5. If the save used what was loaded then, it would
  // overwrite the 1.25 written here, so the calibration values must be read from the file again at
  // the moment of saving.
  assistente["acall"] = 1.25;
  assistente["acalh"] = 40.0;
  assistente["responsavel"] = "Técnico";
  assistente["ultima_calibracao"] = "15/12/2026";
  gravar(config_, assistente);

  teste::RoteiroDialogos roteiro;
  const std::optional<Json> r = j->salvar(true, true);
  ASSERT_TRUE(r);
  const Json salvo = ler(config_);
  // The returned object, the one given to the callback and the file must agree, since callers use
  // any of the three as the configuration in force.
  EXPECT_EQ(salvo, *r);
  EXPECT_EQ(recebido, salvo);
  EXPECT_EQ(salvo.size(), 15u);  // the window writes its fifteen keys only
  EXPECT_FALSE(salvo.contains("chave_da_nuvem"));
  EXPECT_EQ(salvo["identificacao"], "PRENSA KDX");
  EXPECT_EQ(salvo["capacidade_tf"], 100.0);
  EXPECT_EQ(salvo["unidade"], "tf");
  EXPECT_EQ(salvo["in_type"], "4-20 mA");
  EXPECT_EQ(salvo["casas_decimais"], 0);
  EXPECT_EQ(salvo["in_lol"], 0.0);
  EXPECT_EQ(salvo["in_kil"], 75.5);
  EXPECT_EQ(salvo["zero_automatico"], true);
  EXPECT_EQ(salvo["a_z_ran_pct"], 2.0);
  EXPECT_EQ(salvo["f_func"], "HI — MOSTRA MÁXIMO");
  EXPECT_EQ(salvo["acall"], 1.25);
  EXPECT_EQ(salvo["acalh"], 40.0);
  EXPECT_EQ(salvo["responsavel"], "Técnico");
  EXPECT_EQ(salvo["ultima_calibracao"], "15/12/2026");
  EXPECT_EQ(salvo["ultima_alteracao"], "16/12/2026 09:05:07");
  // The window's own save is the one that moves the acquisition's scale.
  const Json link = ler(link_);
  // The link held the text "2" and now holds the number 0, so readers of this key have to accept
  // both forms.
  EXPECT_EQ(link["casas_decimais"], 0);
  EXPECT_EQ(link["porta"], "/dev/ttyUSB0");
  EXPECT_EQ(link["endereco"], "3");
  EXPECT_EQ(j->result(), QDialog::Accepted);
}

TEST_F(JanelaConfig, FalhaAoGravarMantemAJanela) {
  gravar(link_, {{"casas_decimais", "1"}});
  auto j = abrir();
  const QByteArray antes = [&] {
    QFile f(config_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // The file's place is taken by a folder: the replace fails.
  ASSERT_TRUE(QFile::remove(config_));
  ASSERT_TRUE(QDir().mkpath(config_ + "/ocupado"));
  bool chamado = false;
  auto k = abrir([&](const Json&) { chamado = true; });
  k->show();
  k->combo_mascara()->setCurrentText("0,000");
  // A folder in its place reads as a file that cannot be read: replacing it is confirmed, then
  // fails.
  teste::RoteiroDialogos roteiro({1});
  EXPECT_FALSE(k->salvar(true, true));
  ASSERT_EQ(roteiro.pedidos().size(), 2u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Pergunta);
  EXPECT_EQ(roteiro.pedidos()[1].tipo, TipoDialogo::Erro);
  EXPECT_TRUE(
      roteiro.pedidos()[1].texto.startsWith("Não foi possível salvar a configuração.\n\nErro: "))
      << roteiro.pedidos()[1].texto.toStdString();
  EXPECT_FALSE(chamado);
  EXPECT_TRUE(k->isVisible());
  EXPECT_EQ(ler(link_)["casas_decimais"], "1");  // the link keeps its scale
  EXPECT_FALSE(antes.isEmpty());
}

TEST_F(JanelaConfig, FerramentasAbremDepoisDeSalvar) {
  QStringList abertos;
  Json recebido;
  int salvos = 0;
  auto j = abrir([&](const Json& c) {
    ++salvos;
    recebido = c;
  });
  JanelaConfiguracaoEquipamento::AoFinalizarCalibracao finalizar;
  j->definir_abridores(
      [&](QWidget* pai, N1500HardwareService*) {
        EXPECT_EQ(pai, j.get());
        abertos << "diagnóstico";
      },
      [&](QWidget*, N1500HardwareService*, JanelaConfiguracaoEquipamento::AoFinalizarCalibracao f) {
        abertos << "assistente";
        finalizar = std::move(f);
      });
  j->show();
  {
    // A failed check stops before the tool.
    teste::RoteiroDialogos roteiro;
    j->campo_in_lol()->setText("x");
    j->abrir_diagnostico();
    EXPECT_TRUE(abertos.isEmpty());
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
  }
  teste::RoteiroDialogos roteiro;
  j->campo_in_lol()->setText("0");
  j->combo_mascara()->setCurrentText("0,0");
  QTest::mouseClick(j->botao_diagnostico(), Qt::LeftButton);
  EXPECT_EQ(abertos, QStringList{"diagnóstico"});
  EXPECT_EQ(ler(config_)["casas_decimais"], 1);  // saved before the tool opened
  EXPECT_TRUE(roteiro.pedidos().empty());        // silently
  EXPECT_TRUE(j->isVisible());
  QTest::mouseClick(j->botao_assistente(), Qt::LeftButton);
  EXPECT_EQ(abertos, (QStringList{"diagnóstico", "assistente"}));
  EXPECT_EQ(salvos, 2);

  // The assistant registered a procedure: the card and the main window follow.
  Json config = ler(config_);
  config["acall"] = 0.5;
  config["acalh"] = 30.0;
  config["responsavel"] = "Bruno";
  config["ultima_calibracao"] = "16/12/2026";
  ASSERT_TRUE(finalizar);
  EXPECT_FALSE(j->label_classe()->isVisibleTo(j.get()));  // no procedure yet
  // The records beside the configuration: the last procedure's worst point is in class 2.
  gravar(tmp_.filePath("ajustes_calibracao_n1500.json"),
         Json::array(
             {Json{{"verificacao", Json::array({Json{{"erro_pct", 4.0}}})}},
              Json{{"verificacao", Json::array({Json{{"erro_pct", 0.2}}, Json{{"erro_pct", -1.5}},
                                                Json{{"erro_pct", nullptr}}})}}}));
  finalizar(config, Json::object());
  EXPECT_TRUE(j->label_classe()->isVisibleTo(j.get()));
  EXPECT_EQ(j->label_classe()->text(), "Última verificação (ISO 7500-1): pior ponto na classe 2");
  EXPECT_EQ(j->label_referencias()->text(),
            "Referência baixa: 0,50 tf   ·   Referência alta: 30,00 tf");
  EXPECT_EQ(j->label_ultima_calibracao()->text(),
            "Última calibração: 16/12/2026   ·   Responsável: Bruno");
  EXPECT_EQ(salvos, 3);
  EXPECT_EQ(recebido, config);
  // After the window went, the hook is harmless.
  j.reset();
  finalizar(config, Json::object());
  EXPECT_EQ(salvos, 3);
}

// The real diagnostics window over this one: the acquisition stops while it holds the port and
// runs again once it is closed.
TEST_F(JanelaConfig, DiagnosticoDeVerdadePausaAAquisicao) {
  gravar(link_, {{"porta", ""}});
  DependenciasN1500 dep;
  dep.caminho_config = link_;
  dep.listador = [] { return std::vector<PortaSerialInfo>{}; };
  N1500HardwareService servico({.sem_config_s = 0.05}, dep);
  servico.start();
  auto j =
      std::make_unique<JanelaConfiguracaoEquipamento>(nullptr, nullptr, &servico, config_, link_);
  j->show();
  teste::RoteiroDialogos roteiro;
  j->abrir_diagnostico();
  QWidget* diagnostico = nullptr;
  for (QWidget* w : j->findChildren<QWidget*>())
    if (w->isWindow() && w->windowTitle() == QStringLiteral("KDX Korva · Diagnóstico N1500"))
      diagnostico = w;
  ASSERT_NE(diagnostico, nullptr);
  EXPECT_TRUE(diagnostico->isVisible());
  EXPECT_TRUE(diagnostico->isModal());
  EXPECT_FALSE(servico.worker_vivo());
  EXPECT_TRUE(roteiro.pedidos().empty());
  diagnostico->close();
  EXPECT_TRUE(teste::esperar([&] { return servico.worker_vivo(); }, 5000));
  servico.stop();
}

TEST_F(JanelaConfig, TecladoERoda) {
  aplicar_estilos();
  auto j = abrir();
  j->resize(780, 560);
  j->show();
  QApplication::setActiveWindow(j.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), j->campo_identificacao());

  const std::vector<QWidget*> ordem = j->ordem_tab();
  for (std::size_t i = 1; i < ordem.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ordem[i]) << i;
  }

  // One notch scrolls one unit, over the content or over a list, whose value stays.
  QScrollBar* barra = j->rolagem()->verticalScrollBar();
  ASSERT_GT(barra->maximum(), 100);
  barra->setValue(0);
  auto roda = [](QWidget* alvo, int delta) {
    QWheelEvent e(QPointF(10, 10), alvo->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(alvo, &e);
  };
  roda(j->rolagem()->viewport(), -240);
  EXPECT_EQ(barra->value(), 2 * barra->singleStep());
  const QString f_func = j->combo_f_func()->currentText();
  roda(j->combo_f_func(), -120);
  EXPECT_EQ(barra->value(), 3 * barra->singleStep());
  EXPECT_EQ(j->combo_f_func()->currentText(), f_func);
  roda(j->rolagem()->viewport(), 60);  // half a notch: nothing
  EXPECT_EQ(barra->value(), 3 * barra->singleStep());

  // Return at the end of a value saves nothing and closes nothing, in any field.
  teste::RoteiroDialogos roteiro;
  const QByteArray antes = [&] {
    QFile f(config_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  j->campo_identificacao()->setText("Prensa A");
  for (QWidget* campo : std::initializer_list<QWidget*>{
           j->campo_identificacao(), j->combo_capacidade(), j->combo_mascara(), j->campo_in_lol(),
           j->campo_in_kil(), j->caixa_zero_automatico(), j->campo_a_z_ran(), j->combo_f_func()}) {
    campo->setFocus();
    for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(campo, tecla);
    EXPECT_TRUE(j->isVisible()) << campo->metaObject()->className();
  }
  EXPECT_TRUE(roteiro.pedidos().empty());
  EXPECT_EQ(ler_objeto_json(config_).value_or(Json())["identificacao"], "PRENSA KDX");
  {
    QFile f(config_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
  }
  // Return on "SALVAR CONFIGURAÇÃO" is the operator's save: confirmed and closed.
  j->botao_salvar()->setFocus();
  QTest::keyClick(j->botao_salvar(), Qt::Key_Return);
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Configuração do equipamento salva com sucesso.");
  EXPECT_FALSE(j->isVisible());
  EXPECT_EQ(ler(config_)["identificacao"], "Prensa A");

  // Escape is CANCELAR: closed, nothing written.
  auto k = abrir();
  k->show();
  k->campo_identificacao()->setText("Outra");
  QTest::keyClick(k->campo_identificacao(), Qt::Key_Escape);
  EXPECT_FALSE(k->isVisible());
  EXPECT_EQ(k->result(), QDialog::Rejected);
  EXPECT_EQ(ler(config_)["identificacao"], "Prensa A");
}

// A file that cannot be read: the window says so, the tools open without a silent save over it
// (the assistant not at all, as it could never register), and only a save the operator confirmed
// replaces it, keeping the original beside it first.
TEST_F(JanelaConfig, ArquivoIlegivelSoESubstituidoComConfirmacao) {
  auto conteudo = [](const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray truncado = R"({"casas_decimais": 1, "in_kil": 107.35, "acall": 0.4, "acal)";
  {
    QFile f(config_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(truncado);
  }
  gravar(link_, {{"porta", "/dev/ttyUSB0"}, {"casas_decimais", "1"}});
  const QByteArray link_antes = conteudo(link_);
  int salvos = 0;
  auto j = abrir([&](const Json&) { ++salvos; });
  QStringList abertos;
  j->definir_abridores(
      [&](QWidget*, N1500HardwareService*) { abertos << "diagnóstico"; },
      [&](QWidget*, N1500HardwareService*, JanelaConfiguracaoEquipamento::AoFinalizarCalibracao) {
        abertos << "assistente";
      });
  j->show();
  EXPECT_TRUE(j->label_arquivo_ilegivel()->isVisible());
  EXPECT_TRUE(j->label_arquivo_ilegivel()->text().startsWith(
      "O arquivo configuracao_equipamento.json não pôde ser lido: o conteúdo não é JSON válido."))
      << j->label_arquivo_ilegivel()->text().toStdString();
  EXPECT_EQ(j->label_arquivo_ilegivel()->textFormat(), Qt::PlainText);
  teste::capturar(j.get(), "configuracao_equipamento_ilegivel");

  teste::RoteiroDialogos roteiro;
  QTest::mouseClick(j->botao_diagnostico(), Qt::LeftButton);
  EXPECT_EQ(abertos, QStringList{"diagnóstico"});
  EXPECT_TRUE(roteiro.pedidos().empty());
  QTest::mouseClick(j->botao_assistente(), Qt::LeftButton);
  EXPECT_EQ(abertos, QStringList{"diagnóstico"});
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Aviso);
  EXPECT_EQ(conteudo(config_), truncado);
  EXPECT_EQ(conteudo(link_), link_antes);

  // "SALVAR CONFIGURAÇÃO" asks first; the default answer keeps everything as it was.
  j->combo_mascara()->setCurrentText("0,0");
  j->campo_in_kil()->setText("107,3");
  QTest::mouseClick(j->botao_salvar(), Qt::LeftButton);
  ASSERT_EQ(roteiro.pedidos().size(), 2u);
  EXPECT_EQ(roteiro.pedidos()[1].tipo, TipoDialogo::Pergunta);
  EXPECT_EQ(roteiro.pedidos()[1].texto,
            "O arquivo configuracao_equipamento.json não pôde ser lido: o conteúdo não é JSON "
            "válido. Salvar substituirá o arquivo; uma cópia do original será mantida.");
  EXPECT_TRUE(j->isVisible());
  EXPECT_EQ(conteudo(config_), truncado);
  EXPECT_EQ(conteudo(link_), link_antes);
  EXPECT_EQ(salvos, 0);
  EXPECT_TRUE(QDir(tmp_.path()).entryList({"*.corrompido"}).isEmpty());

  // Confirmed: the original first, then the file and the link's scale.
  roteiro.responder(1);
  QTest::mouseClick(j->botao_salvar(), Qt::LeftButton);
  const QString copia = config_ + ".20261216-090507.corrompido";
  EXPECT_EQ(conteudo(copia), truncado);
  EXPECT_EQ(ler(config_)["in_kil"], 107.3);
  EXPECT_EQ(ler(config_)["casas_decimais"], 1);
  EXPECT_EQ(ler(link_)["casas_decimais"], 1);
  EXPECT_EQ(salvos, 1);
  ASSERT_EQ(roteiro.pedidos().size(), 4u);
  EXPECT_EQ(roteiro.pedidos()[3].texto,
            "Configuração do equipamento salva com sucesso.\n\nO arquivo original foi mantido "
            "como configuracao_equipamento.json.20261216-090507.corrompido.");
  EXPECT_FALSE(j->isVisible());
}

// The silent save before a tool keeps the link's decimal places: only the operator's own save
// moves the acquisition's scale.
TEST_F(JanelaConfig, SalvarSilenciosoNaoMudaAEscalaDaLeitura) {
  gravar(link_, {{"porta", "/dev/ttyUSB0"}, {"casas_decimais", "1"}});
  auto j = abrir();
  j->definir_abridores(
      [](QWidget*, N1500HardwareService*) {},
      [](QWidget*, N1500HardwareService*, JanelaConfiguracaoEquipamento::AoFinalizarCalibracao) {});
  j->show();
  teste::RoteiroDialogos roteiro;
  j->combo_mascara()->setCurrentText("0,000");
  j->abrir_diagnostico();
  j->abrir_assistente();
  EXPECT_TRUE(roteiro.pedidos().empty());
  EXPECT_EQ(ler(link_)["casas_decimais"], "1");
  ASSERT_TRUE(j->salvar(true, true));
  EXPECT_EQ(ler(link_)["casas_decimais"], 3);
}

TEST_F(JanelaConfig, Capturas) {
  gravar(config_, {{"identificacao", "TRL 100t · Série KDX-2026-0042"},
                   {"responsavel", "Carla Souza"},
                   {"ultima_calibracao", "10/12/2026"}});
  aplicar_estilos();
  auto j = abrir();
  j->show();
  for (const QSize tamanho : {QSize(720, 520), QSize(960, 688)}) {
    j->resize(tamanho);
    QCoreApplication::processEvents();
    // Nothing wider than the window: no text cut at the right.
    EXPECT_LE(j->rolagem()->widget()->minimumSizeHint().width(), j->rolagem()->viewport()->width())
        << tamanho.width();
  }
  teste::capturar(j.get(), "configuracao_equipamento");
  if (const QString pasta = qEnvironmentVariable("KORVA_CAPTURAS"); !pasta.isEmpty()) {
    j->resize(960, 688);
    QCoreApplication::processEvents();
    j->rolagem()->widget()->grab().save(pasta + "/configuracao_equipamento_conteudo.png");
  }
}

// On each monitor the window fits the work area; on the smallest its content scrolls inside,
// the footer's buttons stay on screen and nothing overlaps.
TEST_F(JanelaConfig, CabeEmCadaMonitor) {
  aplicar_estilos();
  auto j = abrir();
  j->show();
  for (const QSize monitor : {QSize(640, 440), QSize(1366, 768), QSize(1920, 1080)}) {
    SCOPED_TRACE(testing::Message() << monitor.width() << "x" << monitor.height());
    const GeometriaJanela g =
        geometria_janela_ferramenta({0, 0, monitor.width(), monitor.height()}, REGRA_CONFIGURACAO);
    j->setMinimumSize(g.largura_minima, g.altura_minima);
    j->resize(g.largura, g.altura);
    j->move(g.x, g.y);
    QCoreApplication::processEvents();
    EXPECT_TRUE(QRect(QPoint(), monitor).contains(j->geometry())) << "fora da tela";
    EXPECT_LE(j->rolagem()->widget()->minimumSizeHint().width(), j->rolagem()->viewport()->width());
    teste::verificar_janela(j.get(), {j->botao_cancelar(), j->botao_salvar()});
    teste::capturar(j.get(),
                    qPrintable(QStringLiteral("configuracao_equipamento_monitor_%1x%2")
                                   .arg(monitor.width())
                                   .arg(monitor.height())),
                    {j->size()});
  }
}

// The main window: the password guards the window; a save reaches every place that shows the
// press.
TEST(JanelaPrincipalConfiguracao, AplicaAConfiguracaoSalva) {
  const QString dados = pasta_dados();
  ASSERT_EQ(caminhos::PASTA_DADOS(), dados);
  ASSERT_TRUE(gravar_json_atomico(dados + "/comunicacao_n1500.json",
                                  Json{{"porta", ""}, {"casas_decimais", "1"}}));
  JanelaPrincipal janela(nullptr);
  janela.show();
  // The first start creates the configuration with the link's decimals.
  EXPECT_EQ(ler_objeto_json(dados + "/configuracao_equipamento.json").value()["casas_decimais"], 1);
  EXPECT_EQ(janela.tela_inicio()->label_configuracao()->text(),
            "PRENSA KDX   |   100 tf   |   IN.HI 110,0 tf   |   4–20 mA   |   DP.POS 0,0");

  QStringList pedidos;
  bool liberar = false;
  acesso_admin::definir_apresentador_acesso(
      [&](QWidget*, const QString& titulo, const QString& descricao) {
        pedidos << titulo << descricao;
        return liberar;
      });
  janela.abrir_configuracao_equipamento();
  EXPECT_EQ(pedidos, (QStringList{"Configurações do Equipamento",
                                  "Esta área altera parâmetros técnicos usados pelo KDX Korva. "
                                  "Informe a senha do administrador para continuar."}));
  EXPECT_EQ(janela.janela_configuracao_equipamento(), nullptr);

  liberar = true;
  janela.abrir_novo_ensaio();
  QAbstractScrollArea* rolagem_form = janela.canvas_rolagem_ativo();
  janela.abrir_configuracao_equipamento();
  JanelaConfiguracaoEquipamento* config = janela.janela_configuracao_equipamento();
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(config->isVisible());
  EXPECT_TRUE(config->isModal());
  EXPECT_EQ(janela.canvas_rolagem_ativo(), nullptr);
  acesso_admin::definir_apresentador_acesso({});

  teste::RoteiroDialogos roteiro;
  config->campo_identificacao()->setText("Prensa do lab");
  config->escolher_capacidade("70 tf");
  config->combo_mascara()->setCurrentText("0");
  ASSERT_TRUE(config->salvar(true, true));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(janela.janela_configuracao_equipamento(), nullptr);
  EXPECT_EQ(janela.canvas_rolagem_ativo(), rolagem_form);

  EXPECT_EQ(janela.sessao().configuracao_equipamento()["identificacao"], "Prensa do lab");
  EXPECT_DOUBLE_EQ(janela.sessao().capacidade_prensa_tf(), 70.0);
  EXPECT_EQ(janela.tela_inicio()->topbar()->status()->text(), "●  PRENSA 70t · Série - · OFFLINE");
  EXPECT_EQ(janela.tela_inicio()->label_configuracao()->text(),
            "Prensa do lab   |   70 tf   |   IN.HI 75 tf   |   4–20 mA   |   DP.POS 0");
  TelaNovoEnsaio* form = janela.tela_novo_ensaio();
  EXPECT_EQ(form->combo_capacidade()->currentText(), "70 tf");
  EXPECT_TRUE(form->label_perfil()->text().endsWith(
      "\nConfiguração: Prensa do lab  |  70 tf  |  IN.HI: 75 tf  |  4–20 mA  |  DP.POS: 0"))
      << form->label_perfil()->text().toStdString();
  // The load box takes the new scale at once: no decimals now.
  EXPECT_EQ(janela.sessao().equipamento().casas_decimais, 0);
  EXPECT_EQ(janela.controlador_ensaio().execucao().vista().carga_maxima, "0 tf");
  EXPECT_EQ(formatar_carga_tf(12.3, janela.sessao().equipamento().casas_decimais), "12 tf");
  EXPECT_EQ(ler_objeto_json(dados + "/comunicacao_n1500.json").value()["casas_decimais"], 0);
}

}  // namespace
}  // namespace korva
