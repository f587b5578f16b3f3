// The new-test form through its real widgets (offscreen): that continuing gathers the fields,
// shows the warning and starts the test (the checks themselves are tested on plain data in
// test_fluxo_ensaio), the marks on the fields a warning names, the visibility rules, the paving
// block's minimum, the similar test, the responsive arrangement, the footer that stays in view and
// the keyboard's way through the form, and one test from the form to the test screen of the real
// main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <set>

#include "app/janela_principal.h"
#include "app/preencher_formulario.h"
#include "base/caminhos.h"
#include "base/paleta.h"
#include "press/hardware_n1500.h"
#include "run/tela_ensaio.h"
#include "screens/secoes_novo_ensaio.h"
#include "screens/tela_novo_ensaio.h"
#include "support/impressao_qt.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"

namespace korva {
namespace {

using teste::botao_com_texto;
using teste::escolher_ensaio;

// Every file the window reads goes to a folder of this test process.
void pasta_dados_temporaria() {
  static QTemporaryDir dados;
  qputenv("KDX_KORVA_DATA_DIR", dados.path().toUtf8());
}

// Types as a person does: one key press and release per character.
void digitar(QLineEdit* e, const QString& texto) {
  e->setFocus();
  e->setCursorPosition(int(e->text().size()));
  for (const QChar c : texto) {
    const int tecla = c.toUpper().unicode();
    QKeyEvent press(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e, &press);
    QKeyEvent solta(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
    QApplication::sendEvent(e, &solta);
  }
}

QString hoje() { return QDate::currentDate().toString("dd/MM/yyyy"); }

// Shows a screen standing alone at a size and lets it arrange itself. A new width re-arranges
// rows, which may grow a standalone window for a moment: the size is asked again until it holds.
void mostrar_com_tamanho(QWidget* tela, QSize tamanho) {
  tela->show();
  for (int vez = 0; vez < 3; ++vez) {
    tela->resize(tamanho);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    if (tela->size() == tamanho) return;
  }
}

class Formulario : public ::testing::Test {
 protected:
  void SetUp() override { montar(); }

  void montar() {
    GanchosNovoEnsaio g;
    g.perfil_configurado = [this] { return perfil_configurado_; };
    g.capacidade_perfil_tf = [this] { return capacidade_perfil_; };
    g.resumo_perfil = [] { return QStringLiteral("TRL 100t · Série 77"); };
    g.capacidade_atual_tf = [this] { return capacidade_atual_; };
    g.definir_capacidade_atual_tf = [this](double c) { capacidade_atual_ = c; };
    g.iniciar_ensaio = [this](const DadosEnsaio& d) { recebido_ = d; };
    form_ = std::make_unique<TelaNovoEnsaio>(nullptr, Navegacao{}, std::move(g));
    form_->definir_apresentador_aviso(
        [this](const QString& t, const QString& x) { avisos_ << t + "\n" + x; });
    form_->definir_apresentador_pergunta([this](const QString& t, const QString& x) {
      perguntas_ << t;
      texto_pergunta_ = x;
      return responder_sim_;
    });
    // The day `identificar` gives as the test date: its 28 days are within tolerance.
    form_->definir_relogio([this] { return agora_; });
  }

  // Continues and returns the warning shown (empty when none).
  QString continuar() {
    avisos_.clear();
    recebido_.reset();
    form_->botao_continuar()->click();
    return avisos_.isEmpty() ? QString() : avisos_.last();
  }

  void identificar() {
    form_->campo_cliente()->setText("Construtora Alfa");
    form_->campo_obra()->setText("Torre B");
    form_->campo_lote()->setText("L-12");
    form_->campo_moldagem()->setText("14/07/2026");
    form_->campo_rompimento()->setText("11/08/2026");
    form_->campo_operador()->setText("Ana");
  }

  std::unique_ptr<TelaNovoEnsaio> form_;
  QStringList avisos_;
  QStringList perguntas_;
  QString texto_pergunta_;
  bool responder_sim_ = true;
  QDateTime agora_{QDate(2026, 8, 11), QTime(10, 0)};
  std::optional<DadosEnsaio> recebido_;
  bool perfil_configurado_ = false;
  std::optional<double> capacidade_perfil_;
  double capacidade_atual_ = 100.0;
};

// The order and texts of the checks are tested on plain data with the flow (test_fluxo_ensaio);
// here only that the form hands over what the operator typed, shows the warning and starts.
TEST_F(Formulario, ContinuarReuneOsCamposMostraOAvisoEInicia) {
  EXPECT_EQ(continuar(), "Novo ensaio\nSelecione o tipo de amostra.");
  EXPECT_FALSE(recebido_);

  escolher_ensaio(form_.get(), "CP 10x20", MODO_AVANCADO, "CP-001");
  identificar();
  form_->campo_moldagem()->clear();
  digitar(form_->campo_moldagem(), "14072026");
  form_->campo_resistencia()->setText("30");
  form_->campo_observacoes()->setText("sem capeamento");
  form_->check_controle()->click();
  form_->campo_exemplar()->setText("E-07");
  form_->secao_cp()->diametro_1()->setText("100,2");
  form_->secao_cp()->classe_maquina()->setCurrentText("1");
  form_->definir_amostra_programada_id(42);
  const PedidoNovoEnsaio p = form_->pedido_novo_ensaio();
  const FormularioNovoEnsaio& f = p.formulario;
  EXPECT_EQ(f.tipo, "CP 10x20");
  EXPECT_EQ(f.modo, MODO_AVANCADO);
  EXPECT_EQ(f.numero, "CP-001");
  EXPECT_EQ(f.cliente, "Construtora Alfa");
  EXPECT_EQ(f.obra, "Torre B");
  EXPECT_EQ(f.lote, "L-12");
  EXPECT_EQ(f.moldagem, "14/07/2026");
  EXPECT_EQ(f.rompimento, "11/08/2026");
  EXPECT_EQ(f.operador, "Ana");
  EXPECT_EQ(f.resistencia_especificada, "30");
  EXPECT_EQ(f.observacoes, "sem capeamento");
  EXPECT_TRUE(f.controle_estatistico);
  EXPECT_EQ(f.exemplar, "E-07");
  EXPECT_EQ(f.tipo_amostragem, "Parcial");
  EXPECT_TRUE(f.mostrar_taxa_carregamento);
  EXPECT_EQ(p.secoes.cp.diametro_1_mm, "100,2");
  EXPECT_EQ(p.secoes.cp.classe_maquina, "1");
  EXPECT_EQ(p.secoes.cp.tipo_amostra, "CP 10x20");
  EXPECT_EQ(p.capacidade_escolhida, "100 tf");
  EXPECT_EQ(p.amostra_programada_id, 42);

  // The warning is shown and nothing typed is lost on the way.
  EXPECT_EQ(continuar(),
            "Dados do corpo de prova\nRevise os dados antes de continuar:\n\n- Para usar "
            "dimensões medidas, informe os dois diâmetros e a altura do CP.");
  EXPECT_FALSE(recebido_);
  EXPECT_EQ(form_->campo_numero()->text(), "CP-001");
  EXPECT_EQ(form_->campo_rompimento()->text(), "11/08/2026");

  // Quick mode goes through with only the number; the cylinder uses its nominal area.
  form_->check_controle()->click();
  form_->botao_modo_rapido()->click();
  EXPECT_EQ(continuar(), "");
  ASSERT_TRUE(recebido_);
  EXPECT_EQ(recebido_->modo_ensaio, "rapido");
  EXPECT_FALSE(recebido_->cp);
  EXPECT_EQ(recebido_->idade, 28);
  EXPECT_EQ(recebido_->amostra_programada_id, 42);
}

// The colour of a widget's pixel, as painted.
QColor cor_em(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

TEST_F(Formulario, AvisoMarcaOsCamposQueNomeiaAteSeremEditados) {
  using C = CampoFormulario;
  using Campos = std::vector<CampoFormulario>;

  // No type: the line that asks for one turns red until a type is chosen.
  continuar();
  EXPECT_EQ(form_->campos_marcados(), Campos{C::Tipo});
  EXPECT_EQ(form_->label_tipo()->palette().color(QPalette::WindowText), QColor(COR_VERMELHO));
  botao_com_texto(form_->botoes_categoria(), "CORPO DE PROVA")->click();
  botao_com_texto(form_->botoes_tipo(), "CP 10x20")->click();
  EXPECT_EQ(form_->campos_marcados(), Campos{});

  // No mode: both cards until one is chosen.
  continuar();
  EXPECT_EQ(form_->campos_marcados(), Campos{C::Modo});
  EXPECT_EQ(form_->cartao_rapido()->cor_borda(), QColor(COR_VERMELHO));
  EXPECT_EQ(form_->cartao_avancado()->cor_borda(), QColor(COR_VERMELHO));
  form_->botao_modo_avancado()->click();
  EXPECT_EQ(form_->campos_marcados(), Campos{});
  EXPECT_EQ(form_->cartao_rapido()->cor_borda(), QColor(COR_BORDA));

  // An empty advanced form (the test date defaults to today): the identification it lists, and
  // nothing else, not even the family section's fields.
  form_->campo_numero()->setText("CP-001");
  EXPECT_TRUE(continuar().startsWith("Ensaio avançado\n"));
  EXPECT_EQ(form_->campos_marcados(),
            (Campos{C::Cliente, C::Obra, C::Lote, C::Moldagem, C::Operador}));
  EXPECT_FALSE(formulario::marcado_erro(form_->secao_cp()->diametro_1()));

  // Typing in one takes only its mark away; a text set by the program leaves the mark. (How a
  // mark looks is tested on screen, in MarcaNaTelaComOFoco.)
  digitar(form_->campo_cliente(), "Construtora Alfa");
  EXPECT_EQ(form_->campos_marcados(), (Campos{C::Obra, C::Lote, C::Moldagem, C::Operador}));
  form_->campo_obra()->setText("Torre B");
  form_->campo_lote()->setText("L-12");
  form_->campo_moldagem()->setText("14/07/2026");
  EXPECT_EQ(form_->campos_marcados(), (Campos{C::Obra, C::Lote, C::Moldagem, C::Operador}));

  // Continuing again marks what this attempt names, and only that.
  continuar();
  EXPECT_EQ(form_->campos_marcados(), Campos{C::Operador});
  form_->campo_operador()->setText("Ana");

  // Drop-down lists too, until another choice is made.
  SecaoCp* cp = form_->secao_cp();
  cp->diametro_1()->setText("100,2");
  cp->diametro_2()->setText("99,8");
  cp->altura()->setText("200");
  cp->preparacao()->setCurrentText("Retificação");
  cp->classe_maquina()->setCurrentText("1");
  form_->check_controle()->click();
  continuar();
  EXPECT_EQ(form_->campos_marcados(), Campos{C::Exemplar});
  digitar(form_->campo_exemplar(), "E-07");
  continuar();
  EXPECT_EQ(form_->campos_marcados(), Campos{C::CondicaoPreparo});
  form_->combo_condicao()->setCurrentText("B");
  EXPECT_EQ(form_->campos_marcados(), Campos{});

  // A block without its strength; clearing the form takes every mark away.
  botao_com_texto(form_->botoes_categoria(), "BLOCO")->click();
  botao_com_texto(form_->botoes_tipo(), "Bloco 14")->click();
  form_->botao_modo_rapido()->click();
  continuar();
  EXPECT_EQ(form_->campos_marcados(), Campos{C::ResistenciaEspecificada});
  form_->limpar_formulario_novo_ensaio();
  EXPECT_EQ(form_->campos_marcados(), Campos{});
}

// An advanced test whose family section is short of data: exactly the section's fields the
// collection names are marked (and the form's strength when a block's class is against it);
// editing one of them takes only its own mark away.
TEST_F(Formulario, SecaoDaFamiliaMarcaOsCamposQueAColetaNomeia) {
  using Cp = CampoCp;
  using Bloco = CampoBloco;
  using Piso = pavers::CampoPaver;
  using Secao = std::vector<CampoSecao>;
  struct Caso {
    const char* nome;
    const char* tipo;
    std::function<void(TelaNovoEnsaio&)> preencher;
    Secao marcados;
    std::vector<CampoFormulario> marcados_formulario;
    CampoSecao editado;
  };
  const auto leituras = [](GradeLeituras* g, std::initializer_list<std::array<QString, 3>> linhas) {
    int l = 0;
    for (const auto& linha : linhas) g->definir(l++, linha);
  };
  const Caso casos[] = {
      {"cilindro com uma medida só",
       "CP 10x20",
       [](TelaNovoEnsaio& f) {
         f.secao_cp()->diametro_1()->setText("100,2");
         f.secao_cp()->preparacao()->setCurrentText("Retificação");
         f.secao_cp()->classe_maquina()->setCurrentText("1");
       },
       {Cp::Diametro1, Cp::Diametro2, Cp::Altura},
       {},
       Cp::Altura},
      {"cilindro sem medidas nem seleções",
       "CP 15x30",
       [](TelaNovoEnsaio&) {},
       {Cp::Diametro1, Cp::Diametro2, Cp::Altura, Cp::Preparacao, Cp::ClasseMaquina},
       {},
       Cp::Preparacao},
      {"piso sem massa, com placa errada e uma largura faltando",
       "Piso intertravado",
       [leituras](TelaNovoEnsaio& f) {
         SecaoPaver* p = f.secao_paver();
         p->comprimento_nominal()->setText("200");
         p->largura_nominal()->setText("100");
         p->diametro_placa()->setText("90");
         leituras(p->leituras(), {{"200", "200", "200"}, {"100", "", "100"}, {"80", "80", "80"}});
       },
       {Piso::MassaMedida, Piso::DiametroPlaca, Piso::Largura1, Piso::Largura2, Piso::Largura3},
       {},
       Piso::Largura2},
      {"piso com instalação antecipada aos 28 dias",
       "Piso intertravado",
       [leituras](TelaNovoEnsaio& f) {
         SecaoPaver* p = f.secao_paver();
         p->comprimento_nominal()->setText("200");
         p->largura_nominal()->setText("100");
         p->massa_medida()->setText("3800");
         p->instalacao_antecipada()->setChecked(true);
         leituras(p->leituras(),
                  {{"200", "200", "200"}, {"100", "100", "100"}, {"80", "80", "80"}});
       },
       {Piso::InstalacaoAntecipada},
       {},
       Piso::InstalacaoAntecipada},
      {"bloco de classe contra a resistência",
       "Bloco 14",
       [leituras](TelaNovoEnsaio& f) {
         SecaoBloco* b = f.secao_bloco();
         f.campo_resistencia()->setText("7");
         leituras(b->leituras(),
                  {{"390", "390", "390"}, {"140", "140", "140"}, {"190", "190", "190"}});
         b->classe()->setCurrentText("A");
       },
       {Bloco::Classe},
       {CampoFormulario::ResistenciaEspecificada},
       Bloco::Classe},
      {"bloco sem preparo nem umidades",
       "Bloco 14",
       [leituras](TelaNovoEnsaio& f) {
         SecaoBloco* b = f.secao_bloco();
         f.campo_resistencia()->setText("8");
         leituras(b->leituras(),
                  {{"390", "390", "390"}, {"140", "140", "140"}, {"190", "190", "190"}});
         b->regularizacao()->setCurrentText("Argamassa");
       },
       {Bloco::Preparo, Bloco::Umidade1, Bloco::Umidade2, Bloco::Umidade3},
       {},
       Bloco::Umidade2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    form_->limpar_formulario_novo_ensaio();
    escolher_ensaio(form_.get(), c.tipo, MODO_AVANCADO, "A-1");
    identificar();
    c.preencher(*form_);
    EXPECT_TRUE(continuar().startsWith("Dados d"));
    EXPECT_FALSE(recebido_);
    EXPECT_EQ(form_->campos_secao_marcados(), c.marcados);
    EXPECT_EQ(form_->campos_marcados(), c.marcados_formulario);

    // As the operator would: typing, choosing from the list or ticking the box.
    QWidget* w = form_->widget_campo(c.editado);
    ASSERT_TRUE(w);
    if (auto* e = qobject_cast<QLineEdit*>(w))
      digitar(e, "5");
    else if (auto* l = qobject_cast<QComboBox*>(w))
      l->setCurrentIndex(l->currentIndex() == 0 ? 1 : 0);
    else if (auto* b = qobject_cast<QCheckBox*>(w))
      b->click();
    Secao restantes = c.marcados;
    std::erase(restantes, c.editado);
    EXPECT_EQ(form_->campos_secao_marcados(), restantes);
    EXPECT_EQ(form_->campos_marcados(), c.marcados_formulario);
  }

  // Clearing the form takes the section's marks away too (the last case left some).
  ASSERT_FALSE(form_->campos_secao_marcados().empty());
  form_->limpar_formulario_novo_ensaio();
  EXPECT_EQ(form_->campos_secao_marcados(), Secao{});
  EXPECT_EQ(form_->campos_marcados(), std::vector<CampoFormulario>{});
}

// On screen: the mark shares the border with the focus colour, and the first field named comes
// into view.
TEST_F(Formulario, MarcaNaTelaComOFoco) {
  escolher_ensaio(form_.get(), "CP 10x20", MODO_AVANCADO, "CP-001");
  mostrar_com_tamanho(form_.get(), {640, 440});
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  QScrollBar* barra = form_->rolagem()->verticalScrollBar();
  barra->setValue(barra->maximum());
  continuar();
  QLineEdit* cliente = form_->campo_cliente();
  const QRect visivel = form_->rolagem()->viewport()->rect();
  EXPECT_TRUE(visivel.contains(
      QRect(cliente->mapTo(form_->rolagem()->viewport(), QPoint(0, 0)), cliente->size())));

  // The border's outer pixel and the one inside it.
  struct Caso {
    const char* nome;
    QLineEdit* campo;
    bool focado;
    const char* borda;
    const char* dentro;
  };
  const Caso casos[] = {
      {"sem marca", form_->campo_numero(), false, COR_INPUT_BORDA, COR_INPUT},
      {"sem marca, com foco", form_->campo_numero(), true, COR_AMARELO, COR_INPUT},
      {"marcado", cliente, false, COR_VERMELHO, COR_INPUT},
      {"marcado, com foco: borda dupla", cliente, true, COR_VERMELHO, COR_VERMELHO},
  };
  for (const Caso& c : casos) {
    (c.focado ? c.campo : static_cast<QWidget*>(form_->botao_continuar()))->setFocus();
    const int meio = c.campo->height() / 2;
    EXPECT_EQ(cor_em(c.campo, 0, meio), QColor(c.borda)) << c.nome;
    EXPECT_EQ(cor_em(c.campo, 1, meio), QColor(c.dentro)) << c.nome;
  }

  // A drop-down list gets a red frame over its own, gone with the next choice.
  QComboBox* capacidade = form_->combo_capacidade();
  const int meio = capacidade->height() / 2;
  EXPECT_NE(cor_em(capacidade, 0, meio), QColor(COR_VERMELHO));
  formulario::marcar_erro(capacidade);
  EXPECT_EQ(cor_em(capacidade, 0, meio), QColor(COR_VERMELHO));
  EXPECT_EQ(cor_em(capacidade, capacidade->width() - 1, meio), QColor(COR_VERMELHO));
  capacidade->setCurrentText("150 tf");
  EXPECT_FALSE(formulario::marcado_erro(capacidade));
  EXPECT_NE(cor_em(capacidade, 0, meio), QColor(COR_VERMELHO));
}

TEST_F(Formulario, RodapeSempreVisivelEmTodoTamanho) {
  escolher_ensaio(form_.get(), "CP 10x20", MODO_AVANCADO, "CP-001");
  QWidget* rodape = form_->rodape();
  QScrollArea* rolagem = form_->rolagem();
  EXPECT_FALSE(rolagem->isAncestorOf(rodape));
  for (auto* b : form_->botoes_acao())
    EXPECT_TRUE(rodape->isAncestorOf(b)) << b->text().toStdString();
  struct Caso {
    QSize janela;
    int linhas_de_botoes;
  };
  const Caso casos[] = {{{640, 440}, 2},  {{700, 500}, 2},  {{800, 600}, 2},  {{1024, 600}, 1},
                        {{1332, 646}, 1}, {{1366, 768}, 1}, {{1920, 1080}, 1}};
  for (const Caso& c : casos) {
    mostrar_com_tamanho(form_.get(), c.janela);
    ASSERT_EQ(form_->size(), c.janela);
    const auto nome = QStringLiteral("%1x%2").arg(c.janela.width()).arg(c.janela.height());
    // Between the scrolling body and the window's bottom edge, across the whole width.
    EXPECT_EQ(rodape->geometry().top(), rolagem->geometry().bottom() + 1) << qPrintable(nome);
    EXPECT_EQ(rodape->geometry().bottom(), c.janela.height() - 1) << qPrintable(nome);
    EXPECT_EQ(rodape->width(), c.janela.width()) << qPrintable(nome);
    // The fields keep a usable height.
    EXPECT_GE(rolagem->height(), 240) << qPrintable(nome);
    std::set<int> linhas;
    for (auto* b : form_->botoes_acao()) {
      const QRect r(b->mapTo(rodape, QPoint(0, 0)), b->size());
      EXPECT_TRUE(b->isVisible()) << qPrintable(nome);
      EXPECT_TRUE(rodape->rect().contains(r)) << qPrintable(nome);
      EXPECT_GE(b->width(), b->sizeHint().width()) << qPrintable(nome);  // never cut
      linhas.insert(r.top());
    }
    EXPECT_EQ(int(linhas.size()), c.linhas_de_botoes) << qPrintable(nome);
  }
  // A COR_PAINEL strip under a COR_BORDA line.
  EXPECT_EQ(cor_em(rodape, 4, 0), QColor(COR_BORDA));
  EXPECT_EQ(cor_em(rodape, 4, 6), QColor(COR_PAINEL));
}

TEST_F(Formulario, TabPassaPelosCamposEDepoisPeloRodape) {
  escolher_ensaio(form_.get(), "CP 10x20", MODO_AVANCADO, "CP-001");
  mostrar_com_tamanho(form_.get(), {1366, 768});
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  form_->topbar()->botao_inicio()->setFocus();
  std::vector<QWidget*> ordem;
  for (int i = 0; i < 200 && QApplication::focusWidget() != form_->botao_continuar(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ordem.push_back(QApplication::focusWidget());
  }
  // Every field, the last one the observations, then the four actions in their order.
  for (QWidget* campo : {static_cast<QWidget*>(form_->campo_numero()),
                         static_cast<QWidget*>(form_->secao_cp()->diametro_1()),
                         static_cast<QWidget*>(form_->check_guia_taxa())})
    EXPECT_NE(std::find(ordem.begin(), ordem.end(), campo), ordem.end());
  ASSERT_GE(ordem.size(), 5u);
  const auto& acoes = form_->botoes_acao();
  EXPECT_EQ(
      std::vector<QWidget*>(ordem.end() - 5, ordem.end()),
      (std::vector<QWidget*>{form_->campo_observacoes(), acoes[0], acoes[1], acoes[2], acoes[3]}));
}

TEST_F(Formulario, DatasDigitadasRecebemAMascara) {
  QLineEdit* data = form_->campo_moldagem();
  digitar(data, "1108");
  EXPECT_EQ(data->text(), "11/08");
  digitar(data, "x2026");  // the letter is dropped as it is typed
  EXPECT_EQ(data->text(), "11/08/2026");
  EXPECT_EQ(data->cursorPosition(), 10);
  digitar(data, "9");
  EXPECT_EQ(data->text(), "11/08/2026");
}

TEST_F(Formulario, RegrasDeVisibilidade) {
  // Blank form.
  EXPECT_EQ(form_->campo_rompimento()->text(), hoje());
  EXPECT_TRUE(form_->check_guia_taxa()->isChecked());
  EXPECT_TRUE(form_->secao_cp()->isHidden());
  EXPECT_TRUE(form_->secao_bloco()->isHidden());
  EXPECT_TRUE(form_->secao_paver()->isHidden());
  EXPECT_TRUE(form_->secao_controle()->isHidden());
  EXPECT_TRUE(form_->label_banner()->isHidden());
  EXPECT_EQ(form_->label_tipo()->text(), "Selecione uma categoria e depois a peça.");
  EXPECT_EQ(form_->label_modo()->text(), "Selecione como este ensaio será utilizado.");

  escolher_ensaio(form_.get(), "CP 10x20", MODO_AVANCADO);
  EXPECT_EQ(form_->label_tipo()->text(),
            "✓  CP 10x20 selecionado   ·   Área nominal inicial: 0.78500 dm² · medidas reais "
            "obrigatórias");
  EXPECT_FALSE(form_->secao_cp()->isHidden());
  EXPECT_FALSE(form_->secao_controle()->isHidden());
  EXPECT_TRUE(form_->detalhes_controle()->isHidden());
  EXPECT_TRUE(form_->cartao_avancado()->escolhido());
  EXPECT_EQ(form_->cartao_avancado()->cor_borda(), QColor(COR_AMARELO));
  EXPECT_EQ(form_->cartao_avancado()->espessura_borda(), 2);
  EXPECT_EQ(form_->botao_modo_avancado()->bg(), QColor(COR_AMARELO));
  EXPECT_EQ(form_->botao_modo_rapido()->bg(), QColor(COR_CARD_2));
  EXPECT_EQ(form_->cartao_rapido()->espessura_borda(), 1);

  // Statistical control: partial sampling asks for the condition, total does not.
  form_->check_controle()->click();
  EXPECT_FALSE(form_->detalhes_controle()->isHidden());
  EXPECT_EQ(form_->combo_amostragem()->currentText(), "Parcial");
  EXPECT_FALSE(form_->combo_condicao()->isHidden());
  form_->combo_condicao()->setCurrentText("B");
  form_->combo_amostragem()->setCurrentText("Total (100%)");
  EXPECT_TRUE(form_->combo_condicao()->isHidden());
  EXPECT_EQ(form_->combo_condicao()->currentText(), "");
  form_->combo_amostragem()->setCurrentText("Parcial");
  EXPECT_FALSE(form_->combo_condicao()->isHidden());
  EXPECT_EQ(form_->combo_condicao()->currentText(), "");

  // A typed strength is emptied by choosing another type or another mode.
  form_->campo_resistencia()->setText("30");
  botao_com_texto(form_->botoes_tipo(), "CP 15x30")->click();
  EXPECT_EQ(form_->campo_resistencia()->text(), "");
  EXPECT_TRUE(form_->check_controle()->isChecked());
  form_->campo_resistencia()->setText("25");
  form_->botao_modo_rapido()->click();
  EXPECT_EQ(form_->campo_resistencia()->text(), "");
  EXPECT_TRUE(form_->secao_cp()->isHidden());

  // A block unticks and hides statistical control; its section fills the nominal dimensions.
  form_->campo_exemplar()->setText("E-07");
  botao_com_texto(form_->botoes_categoria(), "BLOCO")->click();
  botao_com_texto(form_->botoes_tipo(), "Bloco 14")->click();
  QStringList tipos_visiveis;  // the cylinder buttons are gone at once, not at the next loop
  for (auto* b : form_->botoes_tipo().front()->parentWidget()->findChildren<BotaoArredondado*>())
    if (!b->isHidden()) tipos_visiveis << b->text();
  EXPECT_EQ(tipos_visiveis, (QStringList{"Bloco 9", "Bloco 14", "Bloco 19"}));
  EXPECT_TRUE(form_->secao_controle()->isHidden());
  EXPECT_FALSE(form_->check_controle()->isChecked());
  EXPECT_EQ(form_->campo_exemplar()->text(), "");
  EXPECT_TRUE(form_->secao_bloco()->isHidden());  // quick mode: no family section
  form_->botao_modo_avancado()->click();
  EXPECT_FALSE(form_->secao_bloco()->isHidden());
  EXPECT_TRUE(form_->secao_cp()->isHidden());
  EXPECT_EQ(form_->secao_bloco()->comprimento_nominal()->text(), "390");
  EXPECT_EQ(form_->secao_bloco()->largura_nominal()->text(), "140");
  EXPECT_EQ(form_->secao_bloco()->altura_nominal()->text(), "190");
  EXPECT_EQ(form_->label_tipo()->text(),
            "✓  Bloco 14 selecionado   ·   Área bruta: calculada pelas três medições de C × L");
  EXPECT_EQ(form_->secao_bloco()->resumo()->text(),
            "Informe as três medições de comprimento, largura e altura.");

  // Clearing brings the blank form back.
  form_->limpar_formulario_novo_ensaio();
  EXPECT_TRUE(form_->tipo_selecionado().isEmpty());
  EXPECT_TRUE(form_->secao_bloco()->isHidden());
  EXPECT_FALSE(form_->cartao_avancado()->escolhido());
  EXPECT_EQ(form_->secao_bloco()->comprimento_nominal()->text(), "");
  EXPECT_EQ(form_->campo_rompimento()->text(), hoje());
}

TEST_F(Formulario, PisoAvancadoComMinimoDoPerfilENaoConformidade) {
  escolher_ensaio(form_.get(), "Piso intertravado", MODO_AVANCADO, "P-009");
  SecaoPaver* piso = form_->secao_paver();
  EXPECT_FALSE(piso->isHidden());
  EXPECT_EQ(piso->perfil()->currentText(), "Intertravado · veículos comerciais");
  EXPECT_EQ(piso->espessura()->currentText(), "80");
  EXPECT_EQ(piso->diametro_placa()->text(), "85,0");
  EXPECT_EQ(form_->campo_resistencia()->text(), "35,0");
  piso->perfil()->setCurrentText("Intertravado · veículos especiais / abrasão");
  EXPECT_EQ(piso->espessura()->currentText(), "80");
  EXPECT_EQ(form_->campo_resistencia()->text(), "50,0");

  identificar();
  piso->modelo()->setText("Holandês");
  piso->comprimento_nominal()->setText("200");
  piso->largura_nominal()->setText("100");
  piso->massa_medida()->setText("3800");
  for (int m = 0; m < 3; ++m) {
    piso->leituras()->campo(0, m)->setText("204");  // 4 mm over: a finding, not a refusal
    piso->leituras()->campo(1, m)->setText("100");
    piso->leituras()->campo(2, m)->setText("80");
  }
  responder_sim_ = false;
  EXPECT_EQ(continuar(), "");
  EXPECT_EQ(perguntas_, QStringList{"Não conformidade dimensional"});
  EXPECT_FALSE(recebido_);
  responder_sim_ = true;
  EXPECT_EQ(continuar(), "");
  ASSERT_TRUE(recebido_);
  EXPECT_EQ(recebido_->resistencia_especificada, 50.0);
  EXPECT_EQ(recebido_->paver_fator_p, 1.0);
  EXPECT_EQ(recebido_->paver_diametro_placa_mm, 85.0);
  ASSERT_TRUE(recebido_->paver);
  EXPECT_EQ(recebido_->paver->dimensoes_conformes, false);

  // The next similar sample keeps the piece's data and moves the number on.
  const DadosEnsaio modelo = *recebido_;
  form_->limpar_formulario_novo_ensaio();
  form_->preencher_semelhante(modelo);
  EXPECT_EQ(form_->tipo_selecionado(), "Piso intertravado");
  EXPECT_TRUE(form_->eh_modo_avancado());
  EXPECT_EQ(form_->campo_numero()->text(), "P-010");
  EXPECT_EQ(form_->campo_cliente()->text(), "Construtora Alfa");
  EXPECT_EQ(form_->campo_rompimento()->text(), "11/08/2026");
  EXPECT_EQ(piso->perfil()->currentText(), "Intertravado · veículos especiais / abrasão");
  EXPECT_EQ(piso->espessura()->currentText(), "80");
  EXPECT_EQ(piso->massa_medida()->text(), "3800,0");
  EXPECT_EQ(piso->leituras()->campo(0, 2)->text(), "204,0");
  EXPECT_EQ(form_->campo_resistencia()->text(), "50,0");
  EXPECT_EQ(form_->label_banner()->text(),
            "NOVO ENSAIO SEMELHANTE · confira a identificação e clique em continuar.");
  EXPECT_FALSE(form_->label_banner()->isHidden());

  // A negative plate diameter leaves the type line on the standard plate.
  piso->diametro_placa()->setText("-5");
  form_->selecionar_tipo("Piso intertravado");
  EXPECT_TRUE(form_->label_tipo()->text().endsWith("Área da placa de ensaio: 0.56745 dm²"));
}

TEST_F(Formulario, CilindroSemelhanteMantemOExemplar) {
  escolher_ensaio(form_.get(), "CP 10x20", MODO_AVANCADO, "CP-019");
  identificar();
  SecaoCp* cp = form_->secao_cp();
  cp->diametro_1()->setText("100,2");
  cp->diametro_2()->setText("99,8");
  cp->altura()->setText("200");
  cp->preparacao()->setCurrentText("Retificação");
  cp->classe_maquina()->setCurrentText("1");
  form_->check_controle()->click();
  form_->campo_exemplar()->setText("E-07");
  EXPECT_EQ(continuar(),
            "Controle do concreto\nSelecione a condição de preparo do concreto.\n\nSe o "
            "operador não possui essa informação, desative o controle estatístico e realize o "
            "ensaio normalmente.");
  form_->combo_condicao()->setCurrentText("B");
  EXPECT_EQ(continuar(), "");
  ASSERT_TRUE(recebido_);
  ASSERT_TRUE(recebido_->cp);
  EXPECT_EQ(recebido_->cp->exemplar, "E-07");
  EXPECT_NEAR(*recebido_->cp->area_mm2, 7853.98, 0.01);

  const DadosEnsaio modelo = *recebido_;
  form_->limpar_formulario_novo_ensaio();
  form_->preencher_semelhante(modelo);
  EXPECT_EQ(form_->campo_numero()->text(), "CP-020");
  EXPECT_TRUE(form_->check_controle()->isChecked());
  EXPECT_EQ(form_->campo_exemplar()->text(), "E-07");
  EXPECT_EQ(form_->combo_amostragem()->currentText(), "Parcial");
  EXPECT_EQ(form_->combo_condicao()->currentText(), "B");
  EXPECT_EQ(cp->diametro_1()->text(), "100,2");
  EXPECT_EQ(cp->altura()->text(), "200,0");
  EXPECT_EQ(cp->preparacao()->currentText(), "Retificação");
  EXPECT_EQ(continuar(), "");
  ASSERT_TRUE(recebido_);
  EXPECT_EQ(recebido_->numero, "CP-020");
}

// A cylinder two days young for its 28 days: the question, and the operator decides.
TEST_F(Formulario, IdadeForaDaToleranciaPerguntaAntesDoEnsaio) {
  escolher_ensaio(form_.get(), "CP 10x20", MODO_AVANCADO, "CP-031");
  identificar();
  SecaoCp* cp = form_->secao_cp();
  cp->diametro_1()->setText("100,2");
  cp->diametro_2()->setText("99,8");
  cp->altura()->setText("200");
  cp->preparacao()->setCurrentText("Retificação");
  cp->classe_maquina()->setCurrentText("1");
  agora_ = QDateTime(QDate(2026, 8, 9), QTime(4, 0));

  responder_sim_ = false;
  EXPECT_EQ(continuar(), "");
  EXPECT_EQ(perguntas_, QStringList{"Idade do corpo de prova"});
  EXPECT_TRUE(texto_pergunta_.startsWith(
      "Idade fora da tolerância da NBR 5739 para 28 dias: 26 d 4 h.\n\n"))
      << qPrintable(texto_pergunta_);
  EXPECT_FALSE(recebido_);
  EXPECT_EQ(form_->campo_moldagem()->text(), "14/07/2026");

  responder_sim_ = true;
  EXPECT_EQ(continuar(), "");
  ASSERT_TRUE(recebido_);
  EXPECT_EQ(recebido_->idade, 28);

  // From the schedule: the sample's planned age, though the form's dates give 26 days.
  perguntas_.clear();
  form_->definir_amostra_programada_id(5);
  agenda_amostras::ItemAgenda amostra;
  amostra.id = 5;
  amostra.tipo_amostra = "CP 10x20";
  amostra.numero_amostra = "CP-031";
  amostra.cliente = "Construtora Alfa";
  amostra.obra = "Torre B";
  amostra.lote_traco = "L-12";
  amostra.data_moldagem = "14/07/2026";
  amostra.data_prevista = "11/08/2026";
  amostra.idade_programada = 28;
  form_->preencher_de_amostra(amostra);
  form_->campo_rompimento()->setText("09/08/2026");
  EXPECT_EQ(continuar(), "");
  EXPECT_EQ(perguntas_, QStringList{"Idade do corpo de prova"});
  ASSERT_TRUE(recebido_);
  EXPECT_EQ(recebido_->idade, 26);

  // Within the window nothing is asked.
  perguntas_.clear();
  agora_ = QDateTime(QDate(2026, 8, 10), QTime(0, 0));
  EXPECT_EQ(continuar(), "");
  EXPECT_TRUE(perguntas_.isEmpty());
  EXPECT_TRUE(recebido_);
}

TEST_F(Formulario, CapacidadeDoPerfilConfigurado) {
  EXPECT_EQ(form_->combo_capacidade()->count(), 4);
  EXPECT_TRUE(form_->combo_capacidade()->isEnabled());
  EXPECT_EQ(form_->combo_capacidade()->currentText(), "100 tf");
  EXPECT_EQ(form_->label_perfil()->text(), "Perfil: TRL 100t · Série 77\nConfiguração: -");
  form_->combo_capacidade()->setCurrentText("70 tf");
  escolher_ensaio(form_.get(), "CP 10x20");
  EXPECT_EQ(continuar(), "");
  ASSERT_TRUE(recebido_);
  EXPECT_EQ(recebido_->capacidade_prensa_tf, 70.0);
  EXPECT_EQ(capacidade_atual_, 70.0);

  perfil_configurado_ = true;
  capacidade_perfil_ = 150.9;
  form_->atualizar_equipamento();
  EXPECT_EQ(form_->combo_capacidade()->count(), 1);
  EXPECT_EQ(form_->combo_capacidade()->currentText(), "150 tf");
  EXPECT_FALSE(form_->combo_capacidade()->isEnabled());
  EXPECT_EQ(continuar(), "");
  ASSERT_TRUE(recebido_);
  EXPECT_EQ(recebido_->capacidade_prensa_tf, 150.9);
}

TEST_F(Formulario, ArranjoPelaLargura) {
  escolher_ensaio(form_.get(), "CP 10x20", MODO_AVANCADO);
  auto posicao = [](QWidget* w) {
    auto* g = qobject_cast<QGridLayout*>(w->parentWidget()->layout());
    int linha = -1, coluna = -1, rs = 0, cs = 0;
    g->getItemPosition(g->indexOf(w), &linha, &coluna, &rs, &cs);
    return std::pair{linha, coluna};
  };
  struct Caso {
    int largura;
    int categorias_por_linha;
    bool tipos_numa_linha;
    bool modos_lado_a_lado;
    bool cartoes_lado_a_lado;
    bool campos_duas_colunas;
    // The footer's primary action: apart on the right of the one row (0, 4), under the other
    // three (1, 0), two by two (1, 1), one per row (3, 0). The four need at least 853 px in a row.
    std::pair<int, int> continuar;
    bool secoes_estreitas;
  };
  const Caso casos[] = {
      {500, 1, false, false, false, false, {3, 0}, true},
      {600, 1, false, false, false, false, {1, 1}, true},
      {700, 2, false, false, false, false, {1, 0}, true},
      {740, 2, false, true, false, false, {1, 0}, false},
      {800, 2, false, true, false, false, {1, 0}, false},
      {840, 3, true, true, false, false, {1, 0}, false},
      {1200, 3, true, true, true, true, {0, 4}, false},
  };
  for (const Caso& c : casos) {
    form_->layout_novo_ensaio_responsivo(c.largura);
    const auto& cats = form_->botoes_categoria();
    const auto& tipos = form_->botoes_tipo();
    EXPECT_EQ(posicao(cats[1]).first == 0, c.categorias_por_linha >= 2) << c.largura;
    EXPECT_EQ(posicao(cats[2]).first == 0, c.categorias_por_linha == 3) << c.largura;
    EXPECT_EQ(posicao(tipos[2]).first == 0, c.tipos_numa_linha) << c.largura;
    EXPECT_EQ(posicao(form_->cartao_avancado()).first == 0, c.modos_lado_a_lado) << c.largura;
    EXPECT_EQ(posicao(form_->card_conexao()).first == 0, c.cartoes_lado_a_lado) << c.largura;
    EXPECT_EQ(posicao(form_->campo_cliente()).first == 0, c.campos_duas_colunas) << c.largura;
    EXPECT_EQ(posicao(form_->botao_continuar()), c.continuar) << c.largura;
    if (posicao(form_->botao_continuar()).first == 0) {  // never wider than the window
      int linha = 64 + 30;
      for (auto* b : form_->botoes_acao()) linha += b->sizeHint().width();
      EXPECT_LE(linha, c.largura);
    }
    EXPECT_EQ(form_->secao_cp()->estreito(), c.secoes_estreitas) << c.largura;
  }
  // One column keeps the reading order: the NF number last.
  form_->layout_novo_ensaio_responsivo(600);
  EXPECT_EQ(posicao(form_->campo_numero_nf()).first, 8);
  EXPECT_EQ(posicao(form_->campo_resistencia()).first, 6);
}

// ---- through the main window ----

class FormularioNaJanela : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pasta_dados_temporaria(); }
};

TEST_F(FormularioNaJanela, CilindroAvancadoMedidoAteATensaoNaTelaDeEnsaio) {
  JanelaPrincipal janela(nullptr);
  TelaNovoEnsaio* form = janela.tela_novo_ensaio();
  form->definir_apresentador_aviso([](const QString& t, const QString& x) {
    ADD_FAILURE() << qPrintable(t) << "\n" << qPrintable(x);
  });
  janela.abrir_novo_ensaio();
  ASSERT_EQ(janela.tela_atual(), form);
  EXPECT_EQ(janela.canvas_rolagem_ativo(), form->rolagem());

  escolher_ensaio(form, "CP 10x20", MODO_AVANCADO, "CP-001");
  form->campo_cliente()->setText("Construtora Alfa");
  form->campo_obra()->setText("Torre B");
  form->campo_lote()->setText("L-12");
  form->campo_moldagem()->setText("14/07/2026");
  form->campo_rompimento()->setText("11/08/2026");
  form->campo_operador()->setText("Ana");
  form->secao_cp()->diametro_1()->setText("100,2");
  form->secao_cp()->diametro_2()->setText("99,8");
  form->secao_cp()->altura()->setText("200");
  form->secao_cp()->preparacao()->setCurrentText("Retificação");
  form->secao_cp()->classe_maquina()->setCurrentText("1");
  form->check_guia_taxa()->setChecked(false);
  form->definir_amostra_programada_id(7);  // as the schedule's flow leaves it
  form->definir_relogio([] { return QDateTime(QDate(2026, 8, 11), QTime(10, 0)); });
  form->botao_continuar()->click();

  TelaEnsaio* tela = janela.tela_ensaio();
  ASSERT_EQ(janela.tela_atual(), tela);
  EXPECT_EQ(janela.canvas_rolagem_ativo(), nullptr);
  EXPECT_EQ(tela->texto_identificacao(),
            "CP 10x20  |  Amostra: CP-001  |  Cliente: Construtora Alfa  |  Prensa: 100 tf  |  "
            "Modo: AVANÇADO · LAUDO TÉCNICO  |  Aquisição: REAL · N1500 | Idade: 28 dias");
  EXPECT_EQ(tela->botao_relatorio_individual()->text(), "LAUDO TÉCNICO");
  EXPECT_EQ(tela->botao_relatorio_grupo()->text(), "LAUDO TÉCNICO DO GRUPO");
  EXPECT_FALSE(tela->taxa_visivel());
  auto& run = janela.controlador_ensaio().execucao();
  EXPECT_EQ(run.tipo_selecionado(), "CP 10x20");
  EXPECT_EQ(run.dados_ensaio().amostra_programada_id, 7);
  ASSERT_TRUE(run.dados_ensaio().cp);
  EXPECT_NEAR(*run.dados_ensaio().cp->area_mm2, 7853.98, 0.01);
  EXPECT_EQ(run.dados_ensaio().cp->fator_correcao_hd, 1.0);
  run.registrar_amostra_ensaio(10.0, 0.2);
  // 10 tf × 9806.65 / 7853.98 mm² × 1.00
  EXPECT_EQ(tela->label_resistencia()->text(), "12.49 MPa");

  // "← NOVO": the form as it was left, the schedule link kept.
  tela->botao_novo()->click();
  ASSERT_EQ(janela.tela_atual(), form);
  EXPECT_EQ(janela.canvas_rolagem_ativo(), form->rolagem());
  EXPECT_EQ(form->campo_numero()->text(), "CP-001");
  EXPECT_EQ(form->secao_cp()->diametro_1()->text(), "100,2");
  EXPECT_EQ(form->amostra_programada_id_ativa(), 7);

  // A shorter specimen: h/d 1.50 brings the factor 0.96 into the stress.
  form->secao_cp()->altura()->setText("150");
  form->botao_continuar()->click();
  ASSERT_EQ(janela.tela_atual(), tela);
  EXPECT_NEAR(*run.dados_ensaio().cp->fator_correcao_hd, 0.96, 1e-12);
  EXPECT_EQ(tela->label_resistencia()->text(), "0.00 MPa");  // a fresh panel
  run.registrar_amostra_ensaio(10.0, 0.2);
  EXPECT_EQ(tela->label_resistencia()->text(), "11.99 MPa");

  // Opening the form from home forgets the scheduled sample and clears the fields.
  janela.abrir_novo_ensaio();
  EXPECT_FALSE(form->amostra_programada_id_ativa());
  EXPECT_EQ(form->campo_numero()->text(), "");
  EXPECT_TRUE(form->check_guia_taxa()->isChecked());
}

TEST_F(FormularioNaJanela, NovoEnsaioSemelhanteDepoisDeSalvar) {
  JanelaPrincipal janela(nullptr);
  TelaNovoEnsaio* form = janela.tela_novo_ensaio();
  janela.abrir_novo_ensaio();
  escolher_ensaio(form, "CP 15x30", MODO_RAPIDO, "099");
  form->definir_amostra_programada_id(3);
  form->botao_continuar()->click();
  ASSERT_EQ(janela.tela_atual(), janela.tela_ensaio());
  janela.preparar_novo_ensaio_semelhante(janela.controlador_ensaio().execucao().dados_ensaio());
  ASSERT_EQ(janela.tela_atual(), form);
  EXPECT_EQ(form->campo_numero()->text(), "100");
  EXPECT_EQ(form->tipo_selecionado(), "CP 15x30");
  EXPECT_EQ(form->modo_ensaio_selecionado(), "rapido");
  EXPECT_FALSE(form->amostra_programada_id_ativa());
}

// The main window scrolls the form wherever the pointer is, the footer included.
TEST_F(FormularioNaJanela, RodaDoMouseSobreORodapeRolaOFormulario) {
  JanelaPrincipal janela(nullptr);
  janela.resize(1332, 800);
  janela.show();
  janela.abrir_novo_ensaio();
  TelaNovoEnsaio* form = janela.tela_novo_ensaio();
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QScrollBar* barra = form->rolagem()->verticalScrollBar();
  ASSERT_GT(barra->maximum(), 0);
  ASSERT_EQ(barra->value(), 0);
  QWheelEvent roda(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(form->botao_continuar(), &roda);
  EXPECT_GT(barra->value(), 0);
}

// With KORVA_CAPTURAS set, pictures of the form in its four kinds, and with the fields a failed
// check marked, from the smallest window to full HD: the screen as the operator sees it, and the
// whole scrolling body. The form stands alone here: the main window's home screen does not go
// below 783 px.
TEST_F(FormularioNaJanela, Capturas) {
  const QString pasta = qEnvironmentVariable("KORVA_CAPTURAS");
  if (pasta.isEmpty()) GTEST_SKIP() << "KORVA_CAPTURAS não definido";
  QDir().mkpath(pasta);
  aplicar_estilos();
  Navegacao nav;
  nav.registrar_status = [](QLabel* l) {
    l->setText("●  PRENSA 100t · Série - · OFFLINE");
    definir_cor_label(l, COR_VERMELHO, COR_PAINEL);
  };
  TelaNovoEnsaio form(nullptr, nav, {});
  form.definir_apresentador_aviso([](const QString&, const QString&) {});
  form.show();
  struct Cena {
    const char* nome;
    const char* tipo;
    QString modo;
  };
  const Cena cenas[] = {{"rapido", "CP 10x20", MODO_RAPIDO},
                        {"cp_avancado", "CP 10x20", MODO_AVANCADO},
                        {"piso_avancado", "Piso intertravado", MODO_AVANCADO},
                        {"bloco_avancado", "Bloco 14", MODO_AVANCADO},
                        {"marcado", "CP 10x20", MODO_AVANCADO},
                        {"piso_marcado", "Piso intertravado", MODO_AVANCADO}};
  for (const Cena& c : cenas) {
    form.limpar_formulario_novo_ensaio();
    escolher_ensaio(&form, c.tipo, c.modo, "CP-001");
    if (QString(c.nome) == "cp_avancado") form.check_controle()->click();
    if (QString(c.nome) == "marcado") {
      form.check_controle()->click();
      form.campo_rompimento()->clear();
      form.botao_continuar()->click();
    }
    if (QString(c.nome) == "piso_marcado") {
      // Marks inside a family section: readings, an input and the early-installation box.
      form.campo_cliente()->setText("Construtora Alfa");
      form.campo_obra()->setText("Torre B");
      form.campo_lote()->setText("L-12");
      form.campo_moldagem()->setText("14/07/2026");
      form.campo_rompimento()->setText("11/08/2026");
      form.campo_operador()->setText("Ana");
      SecaoPaver* piso = form.secao_paver();
      piso->comprimento_nominal()->setText("200");
      piso->largura_nominal()->setText("100");
      piso->massa_medida()->setText("3800");
      piso->leituras()->definir(0, {"200", "200", "200"});
      piso->leituras()->definir(1, {"100", "100", "100"});
      piso->leituras()->definir(2, {"80", "80", "80"});
      piso->instalacao_antecipada()->setChecked(true);
      form.botao_continuar()->click();
      piso->instalacao_antecipada()->setChecked(false);
      piso->diametro_placa()->setText("90");
      piso->leituras()->definir(1, {"100", "", "100"});
      form.botao_continuar()->click();
      // The box's mark stays for the picture (set by the program, not by a click).
      formulario::marcar_erro(piso->instalacao_antecipada());
      form.rolagem()->ensureWidgetVisible(piso->instalacao_antecipada());
    }
    for (const QSize tamanho : {QSize(640, 440), QSize(700, 500), QSize(1332, 646),
                                QSize(1366, 768), QSize(1920, 1080)}) {
      mostrar_com_tamanho(&form, tamanho);
      const QString base = QStringLiteral("%1/%2_%3x%4")
                               .arg(pasta, c.nome)
                               .arg(tamanho.width())
                               .arg(tamanho.height());
      form.grab().save(base + ".png");
      form.rolagem()->widget()->grab().save(base + "_inteiro.png");
    }
  }
}

}  // namespace
}  // namespace korva
