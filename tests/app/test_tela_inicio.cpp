// The home dashboard in the main window: its layout at each window size (nothing overlapping or
// cut, every text readable, every action within reach of Tab), the counters and next samples
// after a save and a schedule change, the press card after the profile and the configuration
// change, cloud texts shown as the characters they are, and an animation that costs nothing
// while another screen is shown.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "app/janela_principal.h"
#include "run/tela_ensaio.h"
#include "screens/canvas_prensa_home.h"
#include "screens/tela_inicio.h"
#include "storage/agenda_amostras.h"
#include "storage/banco.h"
#include "support/captura.h"
#include "support/sobreposicao.h"
#include "widgets/botao_arredondado.h"
#include "widgets/contraste.h"

namespace korva {
namespace {

namespace aa = agenda_amostras;

QString data(const QDate& d) { return d.toString("dd/MM/yyyy"); }

// Handling one event can post others, such as a layout request after a resize. Several passes let
// the geometry settle before a test measures it.
void processar() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Each test gets a new window over an empty database in a temporary folder of its own. SetUp()
// only builds the window; a test that needs real geometry, visibility or pixels calls mostrar()
// first.
class Inicio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The data folder is fixed once per process; each test has a database of its own.
    static QTemporaryDir dados;
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    // The data folder is shared by all the tests of the process, so a profile or configuration
    // left by an earlier one is removed before the window is built. Otherwise the press card would
    // not start as unregistered.
    QFile::remove(dados.filePath("perfil_equipamento.json"));
    QFile::remove(dados.filePath("configuracao_equipamento.json"));
    ASSERT_TRUE(pasta_.isValid());
    // The path comes first: the calls that create the tables take no path of their own and work on
    // the database set here.
    banco::definir_caminho_banco(pasta_.filePath("kdx_ensaios.db"));
    banco::criar_banco();
    aa::criar_tabela();
    // The date is today's because programar() counts its days from currentDate(); the hour is
    // fixed at noon so that the time of the run does not matter.
    aa::definir_relogio([] { return QDateTime(QDate::currentDate(), QTime(12, 0)); });
    janela_ = std::make_unique<JanelaPrincipal>(nullptr);
    inicio_ = janela_->tela_inicio();
  }
  void TearDown() override {
    // The window goes first, while the clock and the database it worked with are still in place.
    // Both settings are global and would otherwise reach the next test.
    janela_.reset();
    aa::definir_relogio({});
    banco::definir_caminho_banco({});
  }

  // Saves a sample due prevista_dias from today and returns its id; a negative number makes it
  // late. The moulding date is 28 days before the due date, so -3 means due three days ago and
  // moulded 31 days ago. Only the database changes: a home screen already open has to be told
  // through the session.
  long long programar(const QString& numero, int prevista_dias, const QString& cliente = {}) {
    aa::EntradaAmostra e;
    e.tipo_amostra = "CP 10x20";
    e.numero_amostra = numero;
    e.cliente = cliente;
    e.obra = "Torre 1";
    e.data_moldagem = data(QDate::currentDate().addDays(prevista_dias - 28));
    e.data_prevista = data(QDate::currentDate().addDays(prevista_dias));
    return aa::salvar_amostra(e);
  }

  void mostrar(QSize tamanho) {
    janela_->show();
    janela_->resize(tamanho);
    processar();
  }

  QTemporaryDir pasta_;
  std::unique_ptr<JanelaPrincipal> janela_;
  TelaInicio* inicio_ = nullptr;
};

// The colour a label's text is drawn with, against what lies under it on the screen.
void verificar_contraste(QWidget* janela) {
  // One picture of the whole window serves all the labels, so a label's visible rectangle, in
  // window coordinates, is also its place in the picture. This holds at a device pixel ratio of 1.
  const QImage tela = janela->grab().toImage();
  for (QLabel* l : janela->findChildren<QLabel*>()) {
    if (!l->isVisibleTo(janela) || l->text().isEmpty()) continue;
    const QRect r = teste::parte_visivel(l, janela);
    // A label scrolled out of view or almost wholly covered leaves too little to sample one pixel
    // inside its corner.
    if (r.width() < 3 || r.height() < 3) continue;
    // The pixel just inside the corner stands for the background, on the assumption that no letter
    // reaches it. The text colour comes from the palette because drawn letters have blended edges.
    const QColor fundo = tela.pixelColor(r.topLeft() + QPoint(1, 1));
    const QColor texto = l->palette().color(QPalette::WindowText);
    EXPECT_GE(razao_contraste(texto, fundo), CONTRASTE_MINIMO_TEXTO)
        << teste::nome_peca(l) << " " << texto.name().toStdString() << " sobre "
        << fundo.name().toStdString();
  }
}

// One sample is due today and has a customer, the other is three days late and has none, so the
// rows are measured with both long and short contents.
TEST_F(Inicio, CadaTamanhoDeJanelaSemSobreposicaoCorteOuTextoIlegivel) {
  programar("CP-1", 0, "Construtora Alfa");
  programar("CP-2", -3);
  // The sidebar is a narrow band at 640 and 900 pixels and a side column at 1366 and 1920, so the
  // change of layout lies somewhere between 900 and 1366.
  struct Caso {
    QSize tamanho;
    bool lateral;
  } casos[] = {{{640, 440}, false}, {{900, 700}, false}, {{1366, 768}, true}, {{1920, 1080}, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.tamanho.width() << "x" << c.tamanho.height());
    mostrar(c.tamanho);
    EXPECT_EQ(inicio_->sidebar_lateral(), c.lateral);
    // The narrow band has no footer: the cloud and support are reached from the other screens.
    EXPECT_EQ(inicio_->rodape_sidebar()->isVisibleTo(janela_.get()), c.lateral);
    if (c.lateral) {
      EXPECT_EQ(inicio_->sidebar()->width(), 250);
      EXPECT_EQ(inicio_->sidebar()->mapTo(inicio_, QPoint()).x(), 0);
    } else {
      // The band spans nearly the whole window; 600 is a lower bound that serves both the 640 and
      // the 900 pixel case.
      EXPECT_GT(inicio_->sidebar()->width(), 600);
    }
    teste::verificar_janela(janela_.get());
    verificar_contraste(janela_.get());
  }
  teste::capturar(janela_.get(), "inicio",
                  {QSize(640, 440), QSize(900, 700), QSize(1366, 768), QSize(1920, 1080)});
}

// The steps build on one another: an empty schedule, three samples, one of them tested, then a
// database that cannot be read. The last step needs the counters left by the one before.
TEST_F(Inicio, ContadoresEProximasAmostrasDepoisDeMudancaNaAgendaEDeUmEnsaioSalvo) {
  mostrar({1366, 768});
  // Each row points to its labels, so the rows taken once here show the texts of the later
  // refreshes too.
  const auto& linhas = inicio_->linhas_amostras();
  EXPECT_EQ(linhas[0].titulo->text(), "Nenhuma amostra aguardando rompimento");
  EXPECT_EQ(linhas[0].status->text(), "EM DIA");
  // With nothing scheduled the first row carries the message and the other three are hidden, not
  // left blank.
  for (int i = 1; i < 4; ++i) EXPECT_FALSE(linhas[i].quadro->isVisibleTo(inicio_));

  const long long hoje = programar("CP-HOJE", 0, "Alfa");
  programar("CP-ATRASO", -2);
  programar("CP-DEPOIS", 5);
  janela_->sessao().anunciar_agenda_alterada();
  EXPECT_EQ(inicio_->valor_hoje()->text(), "1");
  EXPECT_EQ(inicio_->valor_atrasadas()->text(), "1");
  // Three samples are open but the count is 2, so it is not a plain total. CP-HOJE counts both
  // here and under today: once it is done, both numbers fall by one.
  EXPECT_EQ(inicio_->valor_pendentes()->text(), "2");
  EXPECT_EQ(inicio_->selo_agenda()->text(), "HOJE 1  ·  ATRASADAS 1  ·  PENDENTES 2");
  int visiveis = 0;
  QStringList titulos;
  for (const auto& l : linhas)
    if (l.quadro->isVisibleTo(inicio_)) {
      ++visiveis;
      titulos << l.titulo->text();
    }
  // The rows are gathered by visibility and the title is looked for anywhere among them, so this
  // test does not fix the order in which samples are listed.
  EXPECT_EQ(visiveis, 3);
  EXPECT_TRUE(titulos.contains("CP-HOJE  ·  CP 10x20")) << qPrintable(titulos.join("|"));

  // A save that closes a scheduled sample: the home hears it from the session.
  aa::marcar_realizada(hoje, 1);
  // The announcement comes after the schedule is updated, because the home counts again when it
  // hears it. In the opposite order it would still count CP-HOJE.
  EnsaioSalvo salvo;
  salvo.id = 1;
  janela_->sessao().anunciar_ensaio_salvo(salvo);
  EXPECT_EQ(inicio_->valor_hoje()->text(), "0");
  EXPECT_EQ(inicio_->valor_pendentes()->text(), "1");
  EXPECT_EQ(inicio_->selo_agenda()->text(), "HOJE 0  ·  ATRASADAS 1  ·  PENDENTES 1");

  // A schedule that cannot be read says so and leaves the rest as it was.
  QFile lixo(pasta_.filePath("lixo.db"));
  ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
  // The file exists but its bytes are no database, so reading it must fail. A missing file would
  // be a weaker case, as it might just be created empty.
  lixo.write(QByteArray(4096, 'x'));
  lixo.close();
  banco::definir_caminho_banco(lixo.fileName());
  inicio_->atualizar_resumo_agenda_home();
  EXPECT_EQ(inicio_->selo_agenda()->text(), "AGENDA INDISPONÍVEL");
  EXPECT_EQ(inicio_->valor_atrasadas()->text(), "1");
}

// A QLabel left in its default format guesses from the text whether it is markup, so a customer
// name with an img tag could make it load a file. These texts must reach the screen letter by
// letter.
TEST_F(Inicio, TextosDaNuvemSaoTextoSimples) {
  const long long id = programar("<b>CP-9</b>", 1, "<img src=\"/etc/passwd\">Alfa");
  sql::Conexao c = banco::conectar();
  // The origin is written straight into the table because programar() does not set it. The
  // announcement that follows makes the home read the changed row.
  c.preparar("UPDATE amostras_programadas SET origem = 'CLOUD' WHERE id = ?1")
      .vincular_todos(id)
      .executar();
  janela_->sessao().anunciar_agenda_alterada();
  const auto& l = inicio_->linhas_amostras()[0];
  EXPECT_EQ(l.titulo->text(), "<b>CP-9</b>  ·  CP 10x20");
  EXPECT_TRUE(l.detalhe->text().startsWith("<img src=\"/etc/passwd\">Alfa · Torre 1"));
  EXPECT_TRUE(l.detalhe->text().endsWith("CLOUD"));
  // text() returns the source string even when a label draws it as markup, so the comparisons
  // above do not prove how it is shown. The format is therefore checked on each label with text
  // inside the scroll area.
  for (QLabel* x : inicio_->findChildren<QLabel*>()) {
    if (!x->text().isEmpty() && inicio_->rolagem()->widget()->isAncestorOf(x)) {
      EXPECT_EQ(x->textFormat(), Qt::PlainText) << teste::nome_peca(x);
    }
  }
}

TEST_F(Inicio, CardDaPrensaSegueOPerfilEAConfiguracao) {
  QTemporaryDir imagens;
  QImage foto(400, 300, QImage::Format_ARGB32);
  foto.fill(Qt::transparent);
  // The temporary painter is destroyed at the end of this statement, which finishes the drawing
  // before the image is saved.
  QPainter(&foto).fillRect(100, 50, 200, 200, Qt::gray);  // transparent margins
  ASSERT_TRUE(foto.save(imagens.filePath("trl.png")));
  QStringList procurados;
  // Each model asked for is recorded so that lookups can be counted later; an empty path means
  // there is no picture for that model.
  inicio_->definir_localizador_imagem([&](const QString& modelo) {
    procurados << modelo;
    return modelo == "TRL 100t" ? imagens.filePath("trl.png") : QString();
  });
  mostrar({1366, 768});
  EXPECT_EQ(inicio_->modelo_prensa()->text(), "Equipamento não cadastrado");
  EXPECT_FALSE(inicio_->canvas_prensa()->tem_imagem());
  EXPECT_EQ(inicio_->texto_perfil_equipamento()->text().left(27), "Prensa ainda não cadastrada");

  // A configuration without a profile: the line falls back to a name made from the capacity, 70.0
  // giving "PRENSA 70t", and the serial number is a dash.
  janela_->sessao().aplicar_configuracao_equipamento(Json{{"capacidade_tf", 70.0}},
                                                     OrigemAlteracao::Local);
  EXPECT_TRUE(inicio_->linha_conexao()->text().startsWith("●  PRENSA 70t · Série - OFFLINE"))
      << qPrintable(inicio_->linha_conexao()->text());
  EXPECT_TRUE(inicio_->label_configuracao()->text().contains("70"))
      << qPrintable(inicio_->label_configuracao()->text());

  // The profile's model takes the place of the name made from the capacity. The fraction of the
  // capacity is cut, not rounded: 100.7 is shown as 100.
  janela_->sessao().aplicar_perfil_equipamento(
      Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-1"}, {"capacidade_tf", 100.7}},
      OrigemAlteracao::Local);
  EXPECT_EQ(inicio_->modelo_prensa()->text(), "TRL 100t");
  EXPECT_EQ(inicio_->info_prensa()->text(), "Série S-1 · Capacidade 100 tf");
  EXPECT_EQ(inicio_->texto_perfil_equipamento()->text(),
            "TRL 100t · Série S-1\nCertificado de calibração: não informado");
  ASSERT_TRUE(inicio_->canvas_prensa()->tem_imagem());
  teste::capturar(janela_.get(), "inicio_prensa", {QSize(1366, 768)});
  EXPECT_TRUE(inicio_->linha_conexao()->text().startsWith("●  TRL 100t · Série S-1 OFFLINE"));
  EXPECT_EQ(inicio_->selo_prensa()->text(), "PRENSA OFFLINE");
  // The same model is not read again.
  const int leituras = procurados.count("TRL 100t");
  janela_->sessao().aplicar_perfil_equipamento(
      Json{{"modelo", "TRL 100t"}, {"numero_serie", "S-2"}, {"capacidade_tf", 100}},
      OrigemAlteracao::Local);
  EXPECT_EQ(procurados.count("TRL 100t"), leituras);
  EXPECT_EQ(inicio_->info_prensa()->text(), "Série S-2 · Capacidade 100 tf");
}

TEST_F(Inicio, AnimacaoParadaForaDoInicioEImagemEscaladaUmaVezPorTamanho) {
  // Far larger than the canvas, so it has to be scaled down to be drawn, which is too costly to
  // repeat on every frame.
  QImage foto(4000, 3000, QImage::Format_ARGB32);
  foto.fill(QColor("#808890"));
  CanvasPrensaHome* canvas = inicio_->canvas_prensa();
  canvas->definir_imagem(foto);
  mostrar({1366, 768});
  // Gives the name and interval of each running timer below the home screen, so a failure tells
  // which one was left on.
  const auto timers_ativos = [&] {
    QStringList ativos;
    for (QTimer* t : inicio_->findChildren<QTimer*>())
      if (t->isActive()) ativos << t->objectName() + "/" + QString::number(t->interval());
    return ativos;
  };
  EXPECT_TRUE(canvas->animacao_ativa());
  // repaint() draws at once, whereas update() could merge several requests into one. The five
  // frames are thus really painted, and all must share a single scaled picture.
  for (int i = 0; i < 5; ++i) {
    canvas->avancar_quadro();
    canvas->repaint();
  }
  EXPECT_EQ(canvas->reamostragens(), 1);
  janela_->resize(1920, 1080);
  processar();
  canvas->repaint();
  EXPECT_EQ(canvas->reamostragens(), 2);

  // The test screen: no timer of the home ticks, no frame is drawn.
  janela_->abrir_novo_ensaio();
  DadosEnsaio d;
  d.tipo = "CP 10x20";
  janela_->abrir_ensaio(d);
  ASSERT_EQ(janela_->tela_atual(), static_cast<QWidget*>(janela_->tela_ensaio()));
  EXPECT_EQ(timers_ativos(), QStringList());
  const long long quadro = canvas->quadro();
  // The waits run the event loop for about 400 ms in all, so a timer still running would get its
  // chance to advance the frame.
  for (int i = 0; i < 4; ++i) {
    QEventLoop espera;
    QTimer::singleShot(100, &espera, &QEventLoop::quit);
    espera.exec();
  }
  EXPECT_EQ(canvas->quadro(), quadro);

  janela_->abrir_inicio();
  EXPECT_TRUE(canvas->animacao_ativa());
  QEventLoop espera;
  // As long as the four waits above together: the time that gave no frame on the test screen must
  // give at least one here.
  QTimer::singleShot(400, &espera, &QEventLoop::quit);
  espera.exec();
  EXPECT_GT(canvas->quadro(), quadro);
}

TEST_F(Inicio, FundoOpcionalCompostoUmaVezPorTamanho) {
  mostrar({1366, 768});
  QTemporaryDir recursos;
  inicio_->definir_pasta_fundo(recursos.path());
  EXPECT_FALSE(inicio_->tem_fundo());  // no picture: the plain colour
  ASSERT_TRUE(QDir(recursos.path()).mkpath("backgrounds"));
  QImage foto(1600, 900, QImage::Format_ARGB32);
  foto.fill(QColor("#506070"));
  ASSERT_TRUE(foto.save(recursos.filePath("backgrounds/home_laboratorio.png")));
  // The folder is set again because the picture was added after the first call, which had found
  // none.
  inicio_->definir_pasta_fundo(recursos.path());
  ASSERT_TRUE(inicio_->tem_fundo());
  EXPECT_EQ(inicio_->composicoes_fundo(), 1);
  // Waits a fixed time instead of until a condition holds, because one check is that the count
  // does not rise. The event loop runs meanwhile, so work put off until later is done before the
  // count is read.
  const auto esperar = [](int ms) {
    QEventLoop espera;
    QTimer::singleShot(ms, &espera, &QEventLoop::quit);
    espera.exec();
  };
  janela_->abrir_historico();
  janela_->abrir_inicio();
  esperar(200);
  EXPECT_EQ(inicio_->composicoes_fundo(), 1);  // the same size: the same picture
  // One resize may bring several layout passes, yet the count must go from 1 to exactly 2.
  janela_->resize(1500, 800);
  esperar(200);
  EXPECT_EQ(inicio_->composicoes_fundo(), 2);
  teste::verificar_janela(janela_.get());
  // Contrast is measured again because labels may now lie over the picture instead of the plain
  // colour.
  verificar_contraste(janela_.get());
}

}  // namespace
}  // namespace korva
