// The equipment profile window over real files in a temporary folder: its size rule, the model
// driving capacity and picture, the date mask, the save and its messages, the keyboard and the
// wheel; then the main window taking a saved profile in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <array>
#include <stdexcept>

#include "app/janela_principal.h"
#include "base/caminhos.h"
#include "press/hardware_n1500.h"
#include "screens/janela_perfil_equipamento.h"
#include "screens/tela_inicio.h"
#include "screens/tela_novo_ensaio.h"
#include "support/captura.h"
#include "support/dialogos_teste.h"
#include "widgets/botao_arredondado.h"
#include "widgets/estilos.h"

namespace korva {
namespace {

// The data folder is fixed once per process, before anything asks for it.
const QString& pasta_dados() {
  static QTemporaryDir dados;
  static const QString caminho = [] {
    qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
    return dados.path();
  }();
  return caminho;
}
const QString& pasta_dados_definida = pasta_dados();

TEST(JanelaPerfilEquipamento, Geometria) {
  struct Caso {
    plataforma::Retangulo area;
    int x, y, w, h, min_w, min_h;
  } casos[] = {
      {{0, 0, 1366, 728}, 183, 28, 1000, 672, 560, 460},
      {{0, 0, 800, 600}, 28, 28, 744, 544, 560, 460},
      {{1920, 40, 3840, 1080}, 1920 + 460, 40 + 110, 1000, 820, 560, 460},
      // Smaller than the window's least size: it still gets 560 x 460, 8 px from the corner.
      {{0, 0, 500, 380}, 8, 8, 560, 460, 560, 460},
  };
  for (const auto& c : casos) {
    const GeometriaJanela g = geometria_janela_perfil_equipamento(c.area);
    EXPECT_EQ((std::array{g.x, g.y, g.largura, g.altura, g.largura_minima, g.altura_minima}),
              (std::array{c.x, c.y, c.w, c.h, c.min_w, c.min_h}))
        << c.area.direita << "x" << c.area.base;
  }
}

class JanelaPerfil : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    perfil_ = tmp_.filePath("perfil_equipamento.json");
    imagens_ = tmp_.filePath("prensas");
    QDir().mkpath(imagens_);
    QImage img(960, 600, QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    QPainter(&img).fillRect(QRect(80, 60, 800, 480), QColor("#5A6470"));
    ASSERT_TRUE(img.save(imagens_ + "/TRV-PLUS-70T.png"));
  }

  std::unique_ptr<JanelaPerfilEquipamento> abrir(JanelaPerfilEquipamento::AoSalvar ao_salvar = {}) {
    auto j = std::make_unique<JanelaPerfilEquipamento>(nullptr, std::move(ao_salvar), perfil_,
                                                       QStringList{imagens_});
    return j;
  }

  void gravar(const Json& j) { ASSERT_TRUE(gravar_json_atomico(perfil_, j)); }

  QTemporaryDir tmp_;
  QString perfil_;
  QString imagens_;
};

TEST_F(JanelaPerfil, ModeloDefineCapacidadeEImagem) {
  gravar({{"modelo", "TRL150T"}, {"capacidade_tf", 80}, {"numero_serie", "S-1"}});
  auto j = abrir();
  // The legacy name is read as the current one, with that model's capacity.
  EXPECT_EQ(j->combo_modelo()->currentText(), "TRL 150t");
  EXPECT_EQ(j->combo_capacidade()->currentText(), "150 tf");
  EXPECT_EQ(j->campo_numero_serie()->text(), "S-1");
  EXPECT_EQ(j->label_modelo()->text(), "TRL 150t");
  EXPECT_EQ(j->label_capacidade()->text(), "CAPACIDADE NOMINAL · 150 tf");
  EXPECT_TRUE(j->quadro_imagem()->imagem().isNull());
  EXPECT_EQ(j->quadro_imagem()->texto().toStdString(),
            "IMAGEM NÃO ENCONTRADA\n\nAdicione a foto do modelo nos assets.");
  EXPECT_EQ(j->label_arquivo()->text(), "Nome recomendado: TRL 150T.png");

  // Picked from the keyboard: the list moves up to "TRL 100t", then to "TRV PLUS 100t".
  j->show();
  QTest::keyClick(j->combo_modelo(), Qt::Key_Up);
  EXPECT_EQ(j->combo_modelo()->currentText(), "TRL 100t");
  EXPECT_EQ(j->combo_capacidade()->currentText(), "100 tf");
  j->escolher_modelo("TRV PLUS 70t");
  EXPECT_EQ(j->combo_capacidade()->currentText(), "70 tf");
  EXPECT_EQ(j->label_arquivo()->text(), "Imagem carregada: TRV-PLUS-70T.png");
  // Cropped to its opaque part (800 x 480) and fitted into 470 x 225.
  EXPECT_EQ(j->quadro_imagem()->imagem().size(), QSize(375, 225));

  // A capacity of its own may be kept: picking it changes nothing else.
  j->combo_capacidade()->setCurrentText("200 tf");
  EXPECT_EQ(j->combo_modelo()->currentText(), "TRV PLUS 70t");

  // A stored capacity that is not a number shows "100 tf"; one outside the list is shown as is.
  for (const auto& [valor, esperado] :
       {std::pair<Json, QString>{"abc", "100 tf"}, std::pair<Json, QString>{120.7, "120 tf"}}) {
    gravar({{"modelo", "Prensa própria"}, {"capacidade_tf", valor}});
    auto k = abrir();
    EXPECT_EQ(k->combo_capacidade()->currentText(), esperado);
    EXPECT_EQ(k->combo_modelo()->currentText(), "Prensa própria");
    EXPECT_EQ(k->label_capacidade()->text(), "");
    EXPECT_EQ(k->label_arquivo()->text(), "Nome recomendado: Prensa própria.png");
  }
}

TEST_F(JanelaPerfil, MascaraDasDatas) {
  auto j = abrir();
  j->show();
  for (QLineEdit* campo : {j->campo_data_calibracao(), j->campo_validade()}) {
    QTest::keyClicks(campo, "1108202699");
    EXPECT_EQ(campo->text(), "11/08/2026");
    EXPECT_EQ(campo->cursorPosition(), 10);
  }
  QTest::keyClicks(j->campo_certificado(), "1108");  // not a date field
  EXPECT_EQ(j->campo_certificado()->text(), "1108");
}

TEST_F(JanelaPerfil, SalvarComSuasMensagens) {
  gravar({{"criado_em", "2026-01-02T03:04:05"}, {"extra", true}});
  int chamadas = 0;
  Json recebido;
  auto j = abrir([&](const Json& p) {
    ++chamadas;
    recebido = p;
  });
  j->show();

  // No serial: a warning, nothing saved.
  {
    teste::RoteiroDialogos roteiro;
    j->campo_numero_serie()->setText("   ");
    EXPECT_FALSE(j->salvar());
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].titulo, "Perfil do equipamento");
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Informe o número de série da prensa.");
    EXPECT_EQ(chamadas, 0);
    EXPECT_EQ(carregar_perfil(perfil_)["atualizado_em"], "");
    EXPECT_TRUE(j->isVisible());
  }

  // Blank maker: the maker's default; every text trimmed; the stored record handed over.
  teste::RoteiroDialogos roteiro;
  j->campo_fabricante()->setText("  ");
  j->campo_numero_serie()->setText(" S-77 ");
  j->campo_observacoes()->setText(" nova ");
  j->escolher_modelo("TRL 200t");
  EXPECT_TRUE(j->salvar());
  const Json salvo = carregar_perfil(perfil_);
  EXPECT_EQ(salvo["fabricante"], "KDX Zezadodid");
  EXPECT_EQ(salvo["modelo"], "TRL 200t");
  EXPECT_EQ(salvo["capacidade_tf"], 200.0);
  EXPECT_EQ(salvo["numero_serie"], "S-77");
  EXPECT_EQ(salvo["observacoes"], "nova");
  EXPECT_EQ(salvo["criado_em"], "2026-01-02T03:04:05");
  EXPECT_EQ(chamadas, 1);
  EXPECT_EQ(recebido, salvo);
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Informacao);
  EXPECT_EQ(roteiro.pedidos()[0].texto, "Perfil da prensa salvo com sucesso.");
  EXPECT_FALSE(j->isVisible());
  EXPECT_EQ(j->result(), QDialog::Accepted);
}

TEST_F(JanelaPerfil, FalhasAoSalvar) {
  // The main window failing to take the profile: said, and the window still closes.
  {
    teste::RoteiroDialogos roteiro;
    auto j = abrir([](const Json&) { throw std::runtime_error("tela ocupada"); });
    j->show();
    j->campo_numero_serie()->setText("S-1");
    EXPECT_TRUE(j->salvar());
    ASSERT_EQ(roteiro.pedidos().size(), 2u);
    EXPECT_EQ(roteiro.pedidos()[0].texto,
              "O perfil foi salvo, mas a tela principal não conseguiu ser atualizada "
              "imediatamente.\n\ntela ocupada");
    EXPECT_EQ(roteiro.pedidos()[1].texto, "Perfil da prensa salvo com sucesso.");
    EXPECT_FALSE(j->isVisible());
    EXPECT_EQ(carregar_perfil(perfil_)["numero_serie"], "S-1");
  }
  // The file cannot be written (its folder is a file): an error, the window stays open with
  // what was typed.
  QFile bloqueio(tmp_.filePath("arquivo"));
  ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
  bloqueio.close();
  perfil_ = tmp_.filePath("arquivo/perfil_equipamento.json");
  teste::RoteiroDialogos roteiro;
  bool chamado = false;
  auto j = abrir([&](const Json&) { chamado = true; });
  j->show();
  j->campo_numero_serie()->setText("S-2");
  EXPECT_FALSE(j->salvar());
  ASSERT_EQ(roteiro.pedidos().size(), 1u);
  EXPECT_EQ(roteiro.pedidos()[0].tipo, TipoDialogo::Erro);
  EXPECT_TRUE(roteiro.pedidos()[0].texto.startsWith("Não foi possível salvar o perfil.\n\nErro: "))
      << roteiro.pedidos()[0].texto.toStdString();
  EXPECT_FALSE(chamado);
  EXPECT_TRUE(j->isVisible());
  EXPECT_EQ(j->campo_numero_serie()->text(), "S-2");
}

TEST_F(JanelaPerfil, TecladoERoda) {
  auto j = abrir();
  j->resize(640, 440);
  j->show();
  QApplication::setActiveWindow(j.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), j->campo_numero_serie());
  EXPECT_TRUE(j->estreito());

  // Tab walks the fields in reading order, then CANCELAR and SALVAR PERFIL.
  const std::vector<QWidget*> ordem = j->ordem_tab();
  ordem.front()->setFocus();
  for (std::size_t i = 1; i < ordem.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), ordem[i]) << i;
  }

  // One notch of the wheel scrolls three units, over the content or over a list (whose value
  // the wheel must not change).
  QScrollBar* barra = j->rolagem()->verticalScrollBar();
  ASSERT_GT(barra->maximum(), 200);
  barra->setValue(0);
  auto roda = [](QWidget* alvo, int delta) {
    QWheelEvent e(QPointF(10, 10), alvo->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(alvo, &e);
  };
  roda(j->rolagem()->viewport(), -120);
  EXPECT_EQ(barra->value(), 3 * barra->singleStep());
  const QString modelo = j->combo_modelo()->currentText();
  roda(j->combo_modelo(), -120);
  EXPECT_EQ(barra->value(), 6 * barra->singleStep());
  EXPECT_EQ(j->combo_modelo()->currentText(), modelo);
  roda(j->rolagem()->viewport(), 240);
  EXPECT_EQ(barra->value(), 0);

  // Return on SALVAR PERFIL saves (here: no serial, the warning).
  {
    teste::RoteiroDialogos roteiro;
    j->botao_salvar()->setFocus();
    QTest::keyClick(j->botao_salvar(), Qt::Key_Return);
    ASSERT_EQ(roteiro.pedidos().size(), 1u);
    EXPECT_EQ(roteiro.pedidos()[0].texto, "Informe o número de série da prensa.");
  }
  // Escape is CANCELAR: closed, nothing written.
  QTest::keyClick(j->campo_fabricante(), Qt::Key_Escape);
  EXPECT_FALSE(j->isVisible());
  EXPECT_EQ(j->result(), QDialog::Rejected);
  EXPECT_FALSE(QFile::exists(perfil_));
}

TEST_F(JanelaPerfil, Capturas) {
  gravar({{"modelo", "TRV PLUS 70t"},
          {"numero_serie", "KDX-2026-0042"},
          {"certificado_calibracao_numero", "RBC 12345/26"},
          {"observacoes", "Prensa revisada em agosto."}});
  aplicar_estilos();
  auto j = abrir();
  j->show();
  // Every text fits the smallest window: the content asks for no more width than it has.
  j->resize(640, 440);
  QCoreApplication::processEvents();
  EXPECT_LE(j->rolagem()->widget()->minimumSizeHint().width(), j->rolagem()->viewport()->width());
  teste::capturar(j.get(), "perfil_equipamento");
  // The picture block in both arrangements, after switching either way: the model's lines
  // below the picture or beside it, and the card around them no taller than they need.
  QWidget* conteudo = j->rolagem()->widget();
  auto base = [&](QWidget* w) { return w->mapTo(conteudo, QPoint(0, w->height())).y(); };
  auto topo = [&](QWidget* w) { return w->mapTo(conteudo, QPoint(0, 0)).y(); };
  QWidget* quadro = j->quadro_imagem();
  QWidget* card = quadro->parentWidget()->parentWidget();
  for (const int largura : {1000, 640, 1000}) {
    j->resize(largura, 600);
    QCoreApplication::processEvents();
    QWidget* info = j->label_arquivo();
    if (j->estreito())
      EXPECT_GE(topo(j->label_modelo()), base(quadro)) << largura;
    else
      EXPECT_LT(j->label_modelo()->mapTo(conteudo, QPoint(0, 0)).x(), conteudo->width()) << largura;
    EXPECT_GE(base(card), std::max(base(quadro), base(info))) << largura;
    EXPECT_LE(base(card) - std::max(base(quadro), base(info)), 24) << largura;
  }
  // The whole scrolling content too, narrow and wide: what lies below the fold.
  if (const QString pasta = qEnvironmentVariable("KORVA_CAPTURAS"); !pasta.isEmpty()) {
    for (const int largura : {640, 1000}) {
      j->resize(largura, 600);
      QCoreApplication::processEvents();
      j->rolagem()->widget()->grab().save(
          QStringLiteral("%1/perfil_equipamento_conteudo_%2.png").arg(pasta).arg(largura));
    }
  }
  auto sem_imagem = abrir();
  sem_imagem->show();
  sem_imagem->escolher_modelo("TRL 200t");
  teste::capturar(sem_imagem.get(), "perfil_equipamento_sem_imagem", {QSize(1366, 768)});
}

// The main window after a save: the status line, the new-test form and the configuration follow
// the profile; the wheel target comes back when the window goes.
TEST(JanelaPrincipalPerfil, AplicaOPerfilSalvo) {
  const QString dados = pasta_dados();
  ASSERT_EQ(caminhos::PASTA_DADOS(), dados);
  JanelaPrincipal janela(nullptr);
  janela.show();
  QLabel* status = janela.tela_inicio()->topbar()->status();
  EXPECT_EQ(status->text(), "●  PRENSA 100t · Série - · OFFLINE");
  janela.abrir_novo_ensaio();
  QAbstractScrollArea* rolagem_form = janela.canvas_rolagem_ativo();
  ASSERT_NE(rolagem_form, nullptr);

  janela.abrir_perfil_equipamento();
  JanelaPerfilEquipamento* perfil = janela.janela_perfil_equipamento();
  ASSERT_NE(perfil, nullptr);
  EXPECT_TRUE(perfil->isVisible());
  EXPECT_TRUE(perfil->isModal());
  EXPECT_EQ(perfil->windowTitle(), "KDX Korva · Perfil do Equipamento");
  EXPECT_EQ(janela.canvas_rolagem_ativo(), nullptr);

  perfil->campo_numero_serie()->setText("S-9");
  perfil->escolher_modelo("TRL 150t");
  EXPECT_TRUE(perfil->salvar());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(janela.janela_perfil_equipamento(), nullptr);
  EXPECT_EQ(janela.canvas_rolagem_ativo(), rolagem_form);

  EXPECT_EQ(status->text(), "●  TRL 150t · Série S-9 · OFFLINE");
  EXPECT_DOUBLE_EQ(janela.sessao().capacidade_prensa_tf(), 150.0);
  EXPECT_EQ(janela.sessao().perfil_equipamento()["numero_serie"], "S-9");
  TelaNovoEnsaio* form = janela.tela_novo_ensaio();
  EXPECT_EQ(form->combo_capacidade()->count(), 1);
  EXPECT_EQ(form->combo_capacidade()->currentText(), "150 tf");
  EXPECT_FALSE(form->combo_capacidade()->isEnabled());
  EXPECT_EQ(form->label_perfil()->text(),
            "Perfil: TRL 150t · Série S-9\nConfiguração: TRL 150t · Série S-9  |  150 tf  |  "
            "IN.HI: 110,00 tf  |  4–20 mA  |  DP.POS: 0,00");
  const Json config = ler_objeto_json(dados + "/configuracao_equipamento.json").value();
  EXPECT_EQ(config["capacidade_tf"], 150.0);
  EXPECT_EQ(config["identificacao"], "TRL 150t · Série S-9");

  // A profile that is not configured gives the list back, and the name falls back to the
  // configuration's capacity.
  Json sem_serie = carregar_perfil();
  sem_serie["numero_serie"] = "";
  janela.sessao().aplicar_perfil_equipamento(sem_serie, OrigemAlteracao::Nuvem);
  EXPECT_EQ(status->text(), "●  PRENSA 150t · Série - · OFFLINE");
  EXPECT_TRUE(form->combo_capacidade()->isEnabled());
  EXPECT_GT(form->combo_capacidade()->count(), 1);
  EXPECT_EQ(form->combo_capacidade()->currentText(), "150 tf");
  EXPECT_TRUE(form->label_perfil()->text().startsWith(
      "Perfil: TRL 150t · número de série não cadastrado\n"));
}

// Applying a configured profile rewrites the configuration with the press's name; over a
// configuration that cannot be read it writes nothing, and the link's scale stays.
TEST(JanelaPrincipalPerfil, AplicarSobreConfiguracaoIlegivelNaoGravaNada) {
  const QString dados = pasta_dados();
  const QString config = dados + "/configuracao_equipamento.json";
  const QString link = dados + "/comunicacao_n1500.json";
  auto conteudo = [](const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray quebrado = R"({"casas_decimais": 1, "in_kil": 107.35, "acall": 0.4,})";
  {
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(quebrado);
  }
  ASSERT_TRUE(gravar_json_atomico(link, Json{{"porta", ""}, {"casas_decimais", "1"}}));
  const QByteArray link_antes = conteudo(link);
  JanelaPrincipal janela(nullptr);
  Json perfil = carregar_perfil();
  perfil["modelo"] = "TRL 100t";
  perfil["numero_serie"] = "S-1";
  janela.sessao().aplicar_perfil_equipamento(perfil, OrigemAlteracao::Nuvem);
  EXPECT_EQ(janela.tela_inicio()->topbar()->status()->text(), "●  TRL 100t · Série S-1 · OFFLINE");
  EXPECT_EQ(conteudo(config), quebrado);
  EXPECT_EQ(conteudo(link), link_antes);
  EXPECT_TRUE(QDir(dados).entryList({"*.corrompido"}).isEmpty());
  QFile::remove(config);
}

}  // namespace
}  // namespace korva
