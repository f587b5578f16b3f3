/*
 * Builds and runs the form that prepares a new rupture test, from choosing a sample type to
 * handing finished data to the hook that starts the test. The type and the mode chosen are the
 * shared state: after either changes, the aplicar_ methods decide which sections show and which
 * fields are emptied. Continuing takes a snapshot of the form, has continuar_novo_ensaio check it,
 * puts its questions to the operator, then either marks the faulty fields in red or calls the
 * hooks. The form can also be filled from an earlier test or a scheduled sample, with the type
 * chosen before the strength because choosing one may empty that field. A separate layout pass
 * puts buttons, cards and fields in their grids, once during construction and again when the width
 * changes.
 */
#include "screens/tela_novo_ensaio.h"

#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "base/formato.h"
#include "base/numeros.h"
#include "base/paleta.h"
#include "base/tipos_ensaio.h"
#include "rules/pavers.h"
#include "screens/secoes_novo_ensaio.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"

namespace korva {

namespace {

using formulario::rotulo;

// Shown when the form is built and again when it is cleared, until a type is chosen.
const QString TEXTO_TIPO_INICIAL = QStringLiteral("Selecione uma categoria e depois a peça.");
const QString TEXTO_SEMELHANTE =
    QStringLiteral("NOVO ENSAIO SEMELHANTE · confira a identificação e clique em continuar.");

// The machine's local date, as day/month/year text like 11/08/2026, the form the date fields hold.
QString hoje() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

// A card title whose subtitle wraps instead of widening the card.
void titulo_card(QFrame* card, const QString& titulo, const QString& subtitulo) {
  QWidget* bloco = criar_titulo_card(card, titulo, subtitulo, 0, 1);
  for (QLabel* l : bloco->findChildren<QLabel*>()) l->setWordWrap(true);
}

// Adds an empty body to the card's grid, by default in row 1, below the title. The card's layout
// has to be a QGridLayout, since the result of the cast is used directly.
QWidget* corpo_card(QFrame* card, int linha = 1) {
  auto* corpo = new QWidget(card);
  qobject_cast<QGridLayout*>(card->layout())->addWidget(corpo, linha, 0);
  return corpo;
}

// Side margins of the scrolling body, and of a card's body inside it (both sides together).
constexpr int MARGENS_CONTEUDO = 64;
// Comes to 64 + 2 * 22 + 2 = 110 px. The 22 is the side margin each card body sets for itself, so
// a change there has to be repeated here or the control fields stack at the wrong width.
constexpr int MARGENS_CARTAO = MARGENS_CONTEUDO + 2 * 22 + 2;

// The body's height a short window keeps for the fields, at the top bar's expense.
constexpr int ALTURA_UTIL = 240;

// A QGridLayout keeps its stretch factors, and its row and column counts, after its widgets are
// removed. Without this reset, going from three columns to one would leave two empty columns still
// claiming space.
void limpar_estiramentos(QGridLayout* g) {
  for (int c = 0; c < g->columnCount(); ++c) g->setColumnStretch(c, 0);
  for (int r = 0; r < g->rowCount(); ++r) g->setRowStretch(r, 0);
}

}  // namespace

// ---- CartaoModo ----

CartaoModo::CartaoModo(QWidget* pai, const QString& titulo, const QString& texto,
                       const QString& botao, std::function<void()> comando)
    : QWidget(pai) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(18, 16, 18, 16);
  v->setSpacing(8);
  v->addWidget(rotulo(this, titulo, 11, true, COR_TEXTO));
  v->addWidget(rotulo(this, texto, 9, false, COR_TEXTO_SECUNDARIO, true));
  // The stretch takes up spare height, so the buttons of two cards side by side sit at the same
  // level even when their texts wrap to different heights.
  v->addStretch(1);
  botao_ = botao_korva(this, botao, std::move(comando), false, 26);
  v->addWidget(botao_, 0, Qt::AlignLeft);
  // Has to follow the creation of botao_, whose colours it sets.
  definir_escolhido(false);
}

// Being chosen wins over the error mark: a card that is both has a yellow border, and the red
// appears only when it is not chosen.
QColor CartaoModo::cor_borda() const {
  if (escolhido_) return QColor(COR_AMARELO);
  return QColor(erro_ ? COR_VERMELHO : COR_BORDA);
}

// The border is drawn by paintEvent, so the new flag shows only after the repaint requested here.
void CartaoModo::definir_erro(bool erro) {
  erro_ = erro;
  update();
}

// Sets the button's colours at once and leaves the border to the repaint, which reads escolhido_
// through cor_borda.
void CartaoModo::definir_escolhido(bool escolhido) {
  escolhido_ = escolhido;
  if (escolhido) {
    botao_->setBg(QColor(COR_AMARELO));
    botao_->setFg(QColor(COR_TEXTO_PRIMARIO));
    botao_->setActiveBackground(QColor(COR_AMARELO_HOVER));
  } else {
    botao_->setBg(QColor(COR_CARD_2));
    botao_->setFg(QColor(COR_TEXTO));
    botao_->setActiveBackground(QColor(COR_BORDA));
  }
  // Read back from the button after the branch, so the caption keeps the colour just given while
  // the button is active.
  botao_->setActiveForeground(botao_->fg());
  update();
}

// Paints the whole area in the border colour, then the panel colour over it inset by the border's
// thickness on each side. With a thickness of 2, a 300 x 200 card gets a 296 x 196 panel inside
// its frame.
void CartaoModo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int e = espessura_borda();
  p.fillRect(rect(), cor_borda());
  p.fillRect(rect().adjusted(e, e, -e, -e), QColor(COR_PAINEL));
}

// ---- TelaNovoEnsaio ----

TelaNovoEnsaio::TelaNovoEnsaio(QWidget* parent, const Navegacao& nav, GanchosNovoEnsaio ganchos)
    : QWidget(parent), ganchos_(std::move(ganchos)) {
  preencher_fundo(this, COR_FUNDO);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  topbar_ =
      criar_topbar(this, QStringLiteral("Novo ensaio"),
                   QStringLiteral("Cadastre a amostra, selecione a prensa e prepare o ensaio."),
                   true, nav.abrir_inicio, nav.registrar_status);
  // Adds the bar at the top only if criar_topbar has not already put it in this layout.
  if (v->indexOf(topbar_) < 0) v->insertWidget(0, topbar_);

  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  v->addWidget(rolagem_, 1);

  // Created without a parent because the scroll area takes ownership of it in setWidget below.
  conteudo_ = new QWidget;
  conteudo_->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(conteudo_);
  layout->setContentsMargins(32, 0, 32, 24);
  layout->setSpacing(14);
  montar_card_tipo(layout);
  montar_linha_equipamento(layout);
  montar_card_amostra(layout);
  layout->addStretch(1);
  rolagem_->setWidget(conteudo_);
  // The body is arranged for the scroll area's own width, which eventFilter picks up from its
  // resize events.
  rolagem_->installEventFilter(this);
  // Built after the body, so Tab reaches the actions after the fields.
  montar_acoes(v);

  // The label exists only once montar_linha_equipamento has run. An empty hook is skipped, as
  // calling an empty std::function would throw.
  if (nav.registrar_status) nav.registrar_status(status_);
  // Touches nearly every widget and all three sections, so it can run only after the cards are
  // built.
  limpar_formulario_novo_ensaio();
  atualizar_equipamento();
  // The category buttons, mode cards, middle cards and footer actions are created outside their
  // grids, and this first pass places them. The 1000 px stand in for the real width until the
  // first resize event.
  layout_novo_ensaio_responsivo(1000);
}

void TelaNovoEnsaio::montar_card_tipo(QVBoxLayout* conteudo) {
  auto* card = criar_card(conteudo_);
  titulo_card(card, QStringLiteral("TIPO DE AMOSTRA"),
              QStringLiteral("Selecione a família e depois a geometria que será rompida."));
  auto* corpo = corpo_card(card);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(22, 0, 22, 20);
  v->setSpacing(10);

  auto* categorias = new QWidget(corpo);
  grade_categorias_ = new QGridLayout(categorias);
  grade_categorias_->setContentsMargins(0, 0, 0, 0);
  grade_categorias_->setSpacing(10);
  // The buttons follow the order of categorias_ensaio(), and selecionar_categoria matches them to
  // it by index. Inserting or reordering buttons here alone would highlight the wrong family.
  for (const QString& c : categorias_ensaio())
    botoes_categoria_.push_back(botao_korva(
        categorias, c.toUpper(), [this, c] { selecionar_categoria(c); }, false, 20));
  v->addWidget(categorias);

  // Stays empty until a category is chosen; selecionar_categoria then fills it and replaces its
  // buttons on every later choice.
  caixa_tipos_ = new QWidget(corpo);
  grade_tipos_ = new QGridLayout(caixa_tipos_);
  grade_tipos_->setContentsMargins(0, 0, 0, 0);
  grade_tipos_->setSpacing(10);
  v->addWidget(caixa_tipos_);

  linha_tipo_ = rotulo(corpo, TEXTO_TIPO_INICIAL, 10, true, COR_TEXTO_SECUNDARIO, true);
  v->addWidget(linha_tipo_);
  v->addSpacing(4);
  v->addWidget(
      rotulo(corpo, QStringLiteral("COMO ESTE ENSAIO SERÁ UTILIZADO?"), 9, true, COR_AMARELO));

  auto* modos = new QWidget(corpo);
  grade_modos_ = new QGridLayout(modos);
  grade_modos_->setContentsMargins(0, 0, 0, 0);
  grade_modos_->setSpacing(12);
  cartao_rapido_ = new CartaoModo(
      modos, QStringLiteral("ENSAIO RÁPIDO"),
      QStringLiteral("Ideal para controle interno de qualidade. Usa o cadastro básico e gera um "
                     "Relatório de Ensaio."),
      QStringLiteral("SELECIONAR ENSAIO RÁPIDO"), [this] { selecionar_modo_ensaio(MODO_RAPIDO); });
  cartao_avancado_ = new CartaoModo(
      modos, QStringLiteral("ENSAIO AVANÇADO"),
      QStringLiteral("Coleta completa segundo as normas ABNT aplicáveis e gera um Laudo Técnico "
                     "de Ensaio."),
      QStringLiteral("SELECIONAR ENSAIO AVANÇADO"),
      [this] { selecionar_modo_ensaio(MODO_AVANCADO); });
  v->addWidget(modos);

  // The empty mode gives the text shown while no mode is chosen, as in the reset.
  linha_modo_ = rotulo(corpo, texto_linha_modo({}), 10, true, COR_TEXTO_SECUNDARIO, true);
  v->addWidget(linha_modo_);
  banner_ = rotulo(corpo, QString(), 10, true, COR_AMARELO, true);
  // Hidden while it has no text, so the layout keeps no blank line for it; definir_banner shows
  // it.
  banner_->hide();
  v->addWidget(banner_);
  conteudo->addWidget(card);
}

void TelaNovoEnsaio::montar_linha_equipamento(QVBoxLayout* conteudo) {
  auto* linha = new QWidget(conteudo_);
  grade_meio_ = new QGridLayout(linha);
  grade_meio_->setContentsMargins(0, 0, 0, 0);
  grade_meio_->setSpacing(14);

  auto* equipamento = criar_card(linha);
  card_equipamento_ = equipamento;
  titulo_card(equipamento, QStringLiteral("EQUIPAMENTO ATIVO"),
              QStringLiteral("Perfil cadastrado da prensa usado para rastreabilidade do ensaio."));
  auto* corpo = corpo_card(equipamento);
  auto* g = new QGridLayout(corpo);
  g->setContentsMargins(22, 0, 22, 20);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(10);
  // The list given here is provisional: atualizar_equipamento clears and refills it according to
  // whether a press profile is configured.
  capacidade_ =
      criar_combo_campo(g, QStringLiteral("Capacidade nominal"), CAPACIDADES_PRENSA, 0, 0, 10);
  g->setColumnStretch(2, 1);
  resumo_equipamento_ = rotulo(corpo, QString(), 8, false, COR_TEXTO_SECUNDARIO, true);
  g->addWidget(resumo_equipamento_, 1, 0, 1, 3);

  auto* conexao = criar_card(linha);
  card_conexao_ = conexao;
  titulo_card(conexao, QStringLiteral("STATUS DA CONEXÃO"),
              QStringLiteral("A leitura real será habilitada quando o N1500LC estiver conectado."));
  auto* corpo_conexao = corpo_card(conexao);
  auto* vc = new QVBoxLayout(corpo_conexao);
  vc->setContentsMargins(22, 0, 22, 20);
  vc->setSpacing(10);
  // Nothing in this class writes its text. The constructor hands the label to
  // nav.registrar_status.
  status_ = rotulo(corpo_conexao, QString(), 10, true, COR_TEXTO);
  status_->setContentsMargins(12, 8, 12, 8);
  vc->addWidget(status_, 0, Qt::AlignLeft);
  vc->addWidget(formulario::nota(
      corpo_conexao,
      QStringLiteral(
          "O KDX Korva oficial exige comunicação ONLINE com o N1500 para iniciar um ensaio.")));
  vc->addStretch(1);
  conteudo->addWidget(linha);
}

void TelaNovoEnsaio::montar_card_amostra(QVBoxLayout* conteudo) {
  auto* card = criar_card(conteudo_);
  titulo_card(card, QStringLiteral("DADOS DA AMOSTRA"),
              QStringLiteral("Datas aceitam somente os números: 11082026 vira automaticamente "
                             "11/08/2026."));
  auto* corpo = corpo_card(card);
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(22, 0, 22, 20);
  v->setSpacing(10);

  auto* campos = new QWidget(corpo);
  grade_amostra_ = new QGridLayout(campos);
  grade_amostra_->setContentsMargins(0, 0, 0, 0);
  grade_amostra_->setHorizontalSpacing(14);
  grade_amostra_->setVerticalSpacing(8);
  // Every field is created in cell (0, 0) and moved to its real cell by posicionar_campos_amostra.
  // The list kept here drives that placement and the clearing of the form, so a field made outside
  // this helper would miss both.
  auto campo = [this](const char* texto) {
    QLineEdit* e = criar_campo(grade_amostra_, QString::fromUtf8(texto), 0, 0, 24);
    e->setMinimumWidth(120);
    campos_amostra_.push_back(e);
    return e;
  };
  // The order of these calls is the order on the form, and also the Tab order, since Qt follows
  // creation order by default.
  numero_ = campo("Nº da amostra");
  cliente_ = campo("Cliente");
  obra_ = campo("Obra");
  lote_ = campo("Lote / Traço");
  moldagem_ = campo("Moldagem / fabricação");
  rompimento_ = campo("Data do ensaio");
  resistencia_ = campo("Resistência especificada (MPa)");
  operador_ = campo("Operador");
  numero_nf_ = campo("Nº da NF (opcional)");
  // Spreads the fields over two columns for now, instead of leaving all of them on the same cell
  // until the first layout pass.
  posicionar_campos_amostra(false);
  v->addWidget(campos);

  for (QLineEdit* data : {moldagem_, rompimento_}) {
    // textEdited fires for the operator's typing but not for setText, so the rewrite below does
    // not trigger itself and dates filled in by the program are left as they are. The cursor is
    // set after the text because setText moves it to the end.
    connect(data, &QLineEdit::textEdited, data, [data] {
      if (const auto e = formatar_data_digitada(data->text(), data->cursorPosition())) {
        data->setText(e->texto);
        data->setCursorPosition(e->cursor);
      }
    });
    // The paving block's minimum depends on the age.
    connect(data, &QLineEdit::editingFinished, this, [this] {
      if (secao_paver_) secao_paver_->atualizar_resumo_paver();
    });
  }

  // The section reads the age and the conditions through these callbacks whenever it needs them,
  // so it holds no copy that could go stale. The second repeats the test by which
  // aplicar_regra_paver shows the section; keep the two alike. The last one lets the section write
  // the minimum strength into the shared field.
  secao_paver_ = new SecaoPaver(
      corpo, [this] { return calcular_idade(); },
      [this] { return familia_do_tipo(tipo_) == FamiliaTipo::Paver && eh_modo_avancado(); },
      [this](const QString& minimo) { resistencia_->setText(minimo); });
  // The type and the strength are read live from the form in the same way.
  secao_bloco_ = new SecaoBloco(
      corpo, [this] { return tipo_; }, [this] { return resistencia_->text(); });
  secao_cp_ = new SecaoCp(corpo);
  // The casts give the braced list a single element type, without which the loop would not
  // compile. The sections start hidden and the aplicar_ methods decide when each one shows.
  for (QWidget* s : {static_cast<QWidget*>(secao_paver_), static_cast<QWidget*>(secao_bloco_),
                     static_cast<QWidget*>(secao_cp_)}) {
    s->hide();
    v->addWidget(s);
  }
  montar_controle(corpo, v);

  v->addWidget(linha_separadora(corpo));
  guia_taxa_ = formulario::caixa(
      corpo, QStringLiteral("MOSTRAR GUIA DA TAXA DE CARREGAMENTO DURANTE O ENSAIO"));
  // On by default. Clearing the form does not touch it, so the operator's choice carries over to
  // the next sample.
  guia_taxa_->setChecked(true);
  v->addWidget(guia_taxa_);
  v->addWidget(formulario::nota(
      corpo, QStringLiteral("A taxa é sempre medida, registrada e apresentada no documento. Esta "
                            "opção apenas mostra ou oculta o guia visual em tempo real para "
                            "simplificar a tela do operador.")));

  v->addWidget(linha_separadora(corpo));
  auto* obs = new QWidget(corpo);
  auto* go = new QGridLayout(obs);
  go->setContentsMargins(0, 0, 0, 0);
  go->setHorizontalSpacing(14);
  observacoes_ = criar_campo(go, QStringLiteral("OBSERVAÇÕES"), 0, 0, 40);
  observacoes_->setMinimumWidth(120);
  go->setColumnStretch(1, 1);
  v->addWidget(obs);
  conteudo->addWidget(card);
}

void TelaNovoEnsaio::montar_controle(QWidget* pai, QVBoxLayout* destino) {
  secao_controle_ = new QWidget(pai);
  auto* v = new QVBoxLayout(secao_controle_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);
  v->addWidget(linha_separadora(secao_controle_));
  controle_ = formulario::caixa(
      secao_controle_, QStringLiteral("INCLUIR ESTE ENSAIO EM CONTROLE ESTATÍSTICO DO LOTE"));
  v->addWidget(controle_);
  v->addWidget(formulario::nota(
      secao_controle_,
      QStringLiteral("Deixe desmarcado para um rompimento comum. Ative somente quando o CP fizer "
                     "parte de um lote que será analisado por exemplares e fck,est.")));

  detalhes_controle_ = new QWidget(secao_controle_);
  auto* vd = new QVBoxLayout(detalhes_controle_);
  vd->setContentsMargins(0, 0, 0, 0);
  vd->setSpacing(8);
  auto* grade = new QWidget(detalhes_controle_);
  auto* g = new QGridLayout(grade);
  g->setContentsMargins(0, 0, 0, 0);
  g->setHorizontalSpacing(12);
  g->setVerticalSpacing(8);
  exemplar_ = criar_campo(g, QStringLiteral("Nº do exemplar"), 0, 0, 10);
  exemplar_->setMinimumWidth(80);
  // The label takes column 2 and the combo column 3; the three pairs fill columns 0 to 5 of a
  // single row until the layout pass stacks them.
  amostragem_ = criar_combo_campo(g, QStringLiteral("Amostragem do lote"),
                                  controle_cp::TIPOS_AMOSTRAGEM, 0, 2, 12);
  condicao_ = criar_combo_campo(g, QStringLiteral("Condição de preparo"),
                                controle_cp::CONDICOES_PREPARO, 0, 4, 4);
  // Kept because the label has to be hidden and shown together with its combo when the sampling
  // type changes.
  rotulo_condicao_ = condicao_->property("rotulo").value<QLabel*>();
  g->setColumnStretch(6, 1);
  vd->addWidget(grade);
  vd->addWidget(formulario::nota(
      detalhes_controle_,
      QStringLiteral("A condição A/B/C se refere ao preparo do concreto, não ao corpo de prova. Se "
                     "essa informação não estiver disponível, desative o controle estatístico e "
                     "realize o ensaio normalmente.")));
  v->addWidget(detalhes_controle_);
  destino->addWidget(secao_controle_);

  // Both signals lead to the same method, which works out the whole state of the details from the
  // checkbox and the sampling type, so it does not matter which of them changed.
  connect(controle_, &QCheckBox::toggled, this, [this] { aplicar_detalhes_controle(); });
  connect(amostragem_, &QComboBox::currentTextChanged, this,
          [this] { aplicar_detalhes_controle(); });
}

void TelaNovoEnsaio::montar_acoes(QVBoxLayout* tela) {
  // A footer under the scrolling body, not inside it: the actions stay in view while the fields
  // scroll.
  rodape_ = new QWidget(this);
  // Its buttons are arranged for the width it gets, so the width they have now must not hold
  // the window wider.
  rodape_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  preencher_fundo(rodape_, COR_PAINEL);
  auto* v = new QVBoxLayout(rodape_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(linha_separadora(rodape_));
  auto* barra = new QWidget(rodape_);
  grade_acoes_ = new QGridLayout(barra);
  // The same side margins as the body, so the buttons line up with the cards.
  grade_acoes_->setContentsMargins(MARGENS_CONTEUDO / 2, 12, MARGENS_CONTEUDO / 2, 12);
  grade_acoes_->setHorizontalSpacing(10);
  grade_acoes_->setVerticalSpacing(8);
  // Wraps a hook so that a button whose hook is empty does nothing instead of throwing. The hook
  // is copied into the button's command, so it has to be set in ganchos_ before the footer is
  // built.
  auto gancho = [](const std::function<void()>& f) {
    return [f] {
      if (f) f();
    };
  };
  acoes_.push_back(
      botao_korva(barra, QStringLiteral("HISTÓRICO"), gancho(ganchos_.abrir_historico), false, 14));
  acoes_.push_back(botao_korva(barra, QStringLiteral("PERFIL DO EQUIPAMENTO"),
                               gancho(ganchos_.abrir_perfil_equipamento), false, 22));
  acoes_.push_back(botao_korva(barra, QStringLiteral("CONFIG. EQUIPAMENTO · ADMIN"),
                               gancho(ganchos_.abrir_configuracao_equipamento), false, 27));
  continuar_ = botao_korva(
      barra, QStringLiteral("CONTINUAR PARA O ENSAIO  →"), [this] { continuar_para_ensaio(); },
      true, 28);
  // Has to stay the last entry: posicionar_acoes treats the last button as the primary action.
  acoes_.push_back(continuar_);
  v->addWidget(barra);
  tela->addWidget(rodape_);
}

BotaoArredondado* TelaNovoEnsaio::botao_modo_rapido() const { return cartao_rapido_->botao(); }
BotaoArredondado* TelaNovoEnsaio::botao_modo_avancado() const { return cartao_avancado_->botao(); }

// ---- operations ----

void TelaNovoEnsaio::limpar_formulario_novo_ensaio() {
  // The type, the mode and the scheduled values go first because the steps below read them. With a
  // scheduled strength still stored, aplicar_regra_paver would write it back into the field just
  // cleared.
  tipo_.clear();
  modo_.clear();
  resistencia_agenda_.reset();
  idade_agenda_.reset();
  desmarcar_campos();
  for (QLineEdit* e : campos_amostra_) e->clear();
  observacoes_->clear();
  exemplar_->clear();
  rompimento_->setText(hoje());
  // Unchecking a box that is already unchecked emits nothing, so the details are brought up to
  // date by aplicar_regra_controle further down.
  controle_->setChecked(false);
  formulario::limpar_combo(amostragem_);
  formulario::limpar_combo(condicao_);
  linha_tipo_->setText(TEXTO_TIPO_INICIAL);
  definir_cor_label(linha_tipo_, COR_TEXTO_SECUNDARIO);
  linha_modo_->setText(texto_linha_modo({}));
  definir_cor_label(linha_modo_, COR_TEXTO_SECUNDARIO);
  definir_banner({QString(), COR_AMARELO});
  estilizar_modos();
  secao_paver_->limpar_campos_paver();
  secao_bloco_->limpar();
  secao_cp_->limpar();
  // Run last, with no type and no mode, so the sections return to the state of an untouched form.
  aplicar_regra_controle();
  aplicar_regra_paver();
  aplicar_regras_normativas();
}

void TelaNovoEnsaio::selecionar_categoria(const QString& categoria) {
  // A category without types leaves the form as it was. A valid one only changes the buttons on
  // offer: the type already chosen stays until selecionar_tipo is called.
  const QStringList tipos = tipos_da_categoria(categoria);
  if (tipos.isEmpty()) return;
  categoria_ = categoria;
  // Hidden at once; deleted once the click that may be running on one of them is over.
  for (BotaoArredondado* b : botoes_tipo_) {
    grade_tipos_->removeWidget(b);
    b->hide();
    b->deleteLater();
  }
  // The old buttons are still alive, waiting for deleteLater, but must no longer be reachable
  // through this list, which the layout pass and selecionar_tipo walk.
  botoes_tipo_.clear();
  for (const QString& t : tipos)
    botoes_tipo_.push_back(botao_korva(
        caixa_tipos_, t, [this, t] { selecionar_tipo(t); }, false, 16));
  for (std::size_t i = 0; i < botoes_categoria_.size(); ++i) {
    // The chosen family keeps a yellow caption so the operator sees where the types came from.
    botoes_categoria_[i]->setFg(
        QColor(categorias_ensaio().value(int(i)) == categoria ? COR_AMARELO : COR_TEXTO));
    botoes_categoria_[i]->setActiveForeground(botoes_categoria_[i]->fg());
  }
  // largura_ is not positive before the first layout pass, so the width used by the constructor is
  // taken.
  const int w = largura_ > 0 ? largura_ : 1000;
  const int por_linha = w < 620 ? 1 : (w < 820 ? 2 : 3);
  // Has to match the same rule in layout_novo_ensaio_responsivo, or the buttons would jump at the
  // next resize. From 820 px up, five types share one row and two types still use three columns;
  // at 700 px five types take three rows of two.
  posicionar_botoes(grade_tipos_, botoes_tipo_,
                    w >= 820 ? std::max(por_linha, int(botoes_tipo_.size())) : por_linha);
}

void TelaNovoEnsaio::selecionar_tipo(const QString& chave) {
  // An unknown key changes nothing, so a previous valid choice survives.
  if (!tipo_ensaio(chave.toStdString())) return;
  tipo_ = chave;
  // Reset directly, because marcar_tipo recolours the line only while no type is chosen; the line
  // is rewritten in green below.
  tipo_marcado_ = false;
  double area_placa = 0.0;
  if (familia_do_tipo(chave) == FamiliaTipo::Paver) {
    // The area of a paving block comes from the plate diameter typed in its section. Empty,
    // unreadable, zero or negative input falls back to the default diameter; other families keep
    // an area of 0.
    auto d = ler_numero(secao_paver_->diametro_placa()->text());
    if (!d || *d <= 0) d = pavers::DIAMETRO_PLACA_PADRAO_MM;
    area_placa = pavers::area_placa_dm2(d).valor.value_or(0.0);
  }
  linha_tipo_->setText(
      texto_linha_tipo(chave, texto_area_tipo(chave, eh_modo_avancado(), area_placa)));
  definir_cor_label(linha_tipo_, COR_VERDE);
  // Matches by caption, so a type button's caption has to remain exactly the key of its type.
  for (BotaoArredondado* b : botoes_tipo_) {
    b->setFg(QColor(b->text() == chave ? COR_AMARELO : COR_TEXTO));
    b->setActiveForeground(b->fg());
  }
  // These rules may empty the strength: any type outside the paving family loses what was typed
  // there. Code that fills the form therefore sets the strength after choosing the type.
  aplicar_regra_controle();
  aplicar_regra_paver();
  aplicar_regras_normativas();
}

void TelaNovoEnsaio::selecionar_modo_ensaio(const QString& modo) {
  // Anything but the two known modes is ignored, which leaves the current mode in force.
  if (modo != MODO_RAPIDO && modo != MODO_AVANCADO) return;
  modo_ = modo;
  marcar_modo(false);
  // The minimum strength is written by the paving section, which is out of use in quick mode, so
  // its value is not carried over into that mode.
  if (modo == MODO_RAPIDO && familia_do_tipo(tipo_) == FamiliaTipo::Paver) esvaziar_resistencia();
  linha_modo_->setText(texto_linha_modo(modo));
  definir_cor_label(linha_modo_, COR_VERDE);
  estilizar_modos();
  // The type line and the visible sections depend on the mode too, so the type is chosen again to
  // rebuild them. Without a type, the control rule is left out because it does not look at the
  // mode.
  if (!tipo_.isEmpty()) {
    selecionar_tipo(tipo_);
  } else {
    aplicar_regra_paver();
    aplicar_regras_normativas();
  }
}

void TelaNovoEnsaio::estilizar_modos() {
  // Both cards are set from modo_, so an empty mode leaves neither chosen.
  cartao_rapido_->definir_escolhido(modo_ == MODO_RAPIDO);
  cartao_avancado_->definir_escolhido(modo_ == MODO_AVANCADO);
}

std::optional<int> TelaNovoEnsaio::calcular_idade() const {
  // The namespace is needed: inside the class the plain name finds this method, which takes no
  // arguments, and hides the free function.
  return korva::calcular_idade(moldagem_->text(), rompimento_->text());
}

void TelaNovoEnsaio::aplicar_regra_controle() {
  // Statistical control is offered for cylinders only. The type is read here in tolerant mode,
  // unlike in the other rules.
  if (familia_do_tipo(tipo_, LeituraTipo::tolerante) == FamiliaTipo::Cilindro) {
    secao_controle_->show();
  } else {
    // Unchecked as well as hidden, because formulario() reads the box without asking whether it
    // can be seen.
    controle_->setChecked(false);
    secao_controle_->hide();
  }
  // Called explicitly because setChecked emits toggled only when the state really changes.
  aplicar_detalhes_controle();
}

void TelaNovoEnsaio::aplicar_detalhes_controle() {
  if (controle_->isChecked()) {
    detalhes_controle_->show();
    // Fills in a default only when nothing is chosen, so the operator's own sampling type is kept.
    // Choosing it can call this method again through currentTextChanged; that pass finds a text
    // present and does not choose again.
    if (amostragem_->currentText().isEmpty())
      formulario::escolher(amostragem_, controle_cp::AMOSTRAGEM_PARCIAL);
  } else {
    // The details are emptied along with being hidden, so values from an abandoned control do not
    // travel with the request.
    detalhes_controle_->hide();
    exemplar_->clear();
    formulario::limpar_combo(amostragem_);
    formulario::limpar_combo(condicao_);
  }
  // With total sampling the preparation condition is not asked for: it is emptied and hidden with
  // its label. Going from partial to total and back therefore returns an empty condition.
  const bool total = amostragem_->currentText() == controle_cp::AMOSTRAGEM_TOTAL;
  if (total) formulario::limpar_combo(condicao_);
  rotulo_condicao_->setVisible(!total);
  condicao_->setVisible(!total);
}

void TelaNovoEnsaio::aplicar_regra_paver() {
  // The paving section needs both the family and the advanced mode; ao_mostrar runs each time the
  // rule finds it should be visible, even if it already was.
  const bool paver = familia_do_tipo(tipo_) == FamiliaTipo::Paver;
  if (paver && eh_modo_avancado()) {
    secao_paver_->show();
    secao_paver_->ao_mostrar();
  } else {
    secao_paver_->hide();
  }
  // Whatever the mode, a type outside the paving family, or no type at all, drops the strength, so
  // a paving minimum cannot pass to another kind of sample.
  if (!paver) esvaziar_resistencia();
}

void TelaNovoEnsaio::esvaziar_resistencia() {
  // The strength of a scheduled sample is the lab's order, not a value left over from an earlier
  // choice: it comes back instead of being emptied.
  if (resistencia_agenda_)
    resistencia_->setText(*resistencia_agenda_);
  else
    resistencia_->clear();
}

void TelaNovoEnsaio::definir_amostra_programada_id(std::optional<long long> id) {
  // The stored strength and age belong to one scheduled sample, so a different id, or none,
  // discards them; repeating the same id keeps them. Set the id before preencher_de_amostra, since
  // a new id set afterwards would throw away what that method stored.
  if (id != amostra_programada_) {
    resistencia_agenda_.reset();
    idade_agenda_.reset();
  }
  amostra_programada_ = id;
}

void TelaNovoEnsaio::aplicar_regras_normativas() {
  // Covers the block and cylinder sections, each shown for its own family in advanced mode only.
  // Hiding them does not empty them: pedido_novo_ensaio still asks each for its fields and passes
  // the mode along.
  const bool avancado = eh_modo_avancado();
  const FamiliaTipo familia = familia_do_tipo(tipo_);
  if (familia == FamiliaTipo::Bloco && avancado) {
    secao_bloco_->show();
    secao_bloco_->ao_mostrar();
  } else {
    secao_bloco_->hide();
  }
  secao_cp_->setVisible(familia == FamiliaTipo::Cilindro && avancado);
}

void TelaNovoEnsaio::definir_banner(const TextoCor& banner) {
  // An empty text hides the label altogether, which is how the reset removes the banner.
  banner_->setText(banner.texto);
  definir_cor_label(banner_, banner.cor);
  banner_->setVisible(!banner.texto.isEmpty());
}

void TelaNovoEnsaio::rolar_para_topo() { rolagem_->verticalScrollBar()->setValue(0); }

bool TelaNovoEnsaio::perfil_configurado() const {
  // Without the hook the profile counts as not configured, which leaves the capacity open to
  // choice.
  return ganchos_.perfil_configurado && ganchos_.perfil_configurado();
}

void TelaNovoEnsaio::atualizar_equipamento() {
  // Without the hook the current capacity is taken as 100.
  const double atual = ganchos_.capacidade_atual_tf ? ganchos_.capacidade_atual_tf() : 100.0;
  // Emptying and refilling the combo would otherwise announce each passing value as if the
  // operator had chosen it.
  capacidade_->blockSignals(true);
  capacidade_->clear();
  if (perfil_configurado()) {
    // A missing hook and a profile without a capacity both give 100.
    const double perfil =
        ganchos_.capacidade_perfil_tf ? ganchos_.capacidade_perfil_tf().value_or(100.0) : 100.0;
    capacidade_->addItem(texto_capacidade(perfil));
    // With a profile the list holds its capacity alone and is locked, so the operator cannot
    // contradict the registered press.
    capacidade_->setEnabled(false);
  } else {
    capacidade_->addItems(CAPACIDADES_PRENSA);
    capacidade_->setEnabled(true);
  }
  // A capacity outside the list (a configuration of 120 tf, say) is still shown as it is.
  const QString texto = texto_capacidade(atual);
  if (capacidade_->findText(texto) < 0 && capacidade_->isEnabled()) capacidade_->addItem(texto);
  // findText gives -1 when the text is not listed, and max turns that into the first entry. With a
  // profile of 200 and a current capacity of 100, the locked combo thus shows 200.
  capacidade_->setCurrentIndex(std::max(0, capacidade_->findText(texto)));
  capacidade_->blockSignals(false);
  const QString perfil = ganchos_.resumo_perfil ? ganchos_.resumo_perfil() : QString();
  const QString config = ganchos_.resumo_configuracao ? ganchos_.resumo_configuracao() : QString();
  resumo_equipamento_->setText(QStringLiteral("Perfil: %1\nConfiguração: %2")
                                   .arg(perfil.isEmpty() ? QStringLiteral("-") : perfil,
                                        config.isEmpty() ? QStringLiteral("-") : config));
}

FormularioNovoEnsaio TelaNovoEnsaio::formulario() const {
  // Copies the texts as they stand, with no trimming or conversion, and reads hidden fields too.
  // That is why the control rules empty what they hide.
  FormularioNovoEnsaio f;
  f.tipo = tipo_;
  f.modo = modo_;
  f.numero = numero_->text();
  f.cliente = cliente_->text();
  f.obra = obra_->text();
  f.lote = lote_->text();
  f.numero_nf = numero_nf_->text();
  f.moldagem = moldagem_->text();
  f.rompimento = rompimento_->text();
  f.resistencia_especificada = resistencia_->text();
  f.operador = operador_->text();
  f.observacoes = observacoes_->text();
  f.controle_estatistico = controle_->isChecked();
  f.exemplar = exemplar_->text();
  f.tipo_amostragem = amostragem_->currentText();
  f.condicao_preparo = condicao_->currentText();
  f.mostrar_taxa_carregamento = guia_taxa_->isChecked();
  return f;
}

PedidoNovoEnsaio TelaNovoEnsaio::pedido_novo_ensaio() const {
  // Gathers all that the check needs in one value, so continuar_novo_ensaio never reads the
  // widgets and can be run again on the same snapshot.
  PedidoNovoEnsaio p;
  p.formulario = formulario();
  p.secoes.paver = secao_paver_->entrada();
  p.secoes.bloco = secao_bloco_->campos(modo_);
  p.secoes.cp = secao_cp_->campos(tipo_, modo_, QString());
  p.perfil_configurado = perfil_configurado();
  if (ganchos_.capacidade_perfil_tf) p.capacidade_perfil_tf = ganchos_.capacidade_perfil_tf();
  p.capacidade_escolhida = capacidade_->currentText();
  p.amostra_programada_id = amostra_programada_;
  // The programmed age is passed on only along with a scheduled sample.
  if (amostra_programada_) p.idade_programada = idade_agenda_;
  // A clock set in relogio_ replaces the system time.
  p.momento_ensaio = relogio_ ? relogio_() : QDateTime::currentDateTime();
  return p;
}

void TelaNovoEnsaio::aviso(const AvisoFormulario& a) {
  // A handler set in aviso_ takes the place of the modal dialog.
  if (aviso_)
    aviso_(a.titulo, a.texto);
  else
    avisar(window(), a.titulo, a.texto);
}

bool TelaNovoEnsaio::pergunta(const AvisoFormulario& q) {
  // The answer decides whether continuar_para_ensaio goes on: false ends the attempt.
  if (pergunta_) return pergunta_(q.titulo, q.texto);
  return perguntar(window(), q.titulo, q.texto);
}

std::optional<DadosEnsaio> TelaNovoEnsaio::continuar_para_ensaio() {
  // Marks of an earlier attempt may name fields this one no longer asks for.
  desmarcar_campos();
  PedidoNovoEnsaio pedido = pedido_novo_ensaio();
  ResultadoNovoEnsaio r = continuar_novo_ensaio(pedido);
  // Each yes goes past its question; the next may still ask another (or find a fault).
  while (r.aviso && r.pergunta != PerguntaNovoEnsaio::Nenhuma) {
    if (!pergunta(*r.aviso)) return std::nullopt;
    // Records the yes in the request, so the next check passes over that question. The form is not
    // read again between questions; two questions answered with yes mean three checks of the same
    // snapshot.
    aceitar_pergunta(pedido, r.pergunta);
    r = continuar_novo_ensaio(pedido);
  }
  if (r.aviso) {
    // Marked first, so the fields are red behind the warning.
    marcar_campos(*r.aviso);
    aviso(*r.aviso);
    return std::nullopt;
  }
  // Reached only with no notice left, when the result is expected to carry data. The capacity is
  // handed over first, so it is already in force when the test starts.
  if (ganchos_.definir_capacidade_atual_tf)
    ganchos_.definir_capacidade_atual_tf(r.dados->capacidade_prensa_tf);
  if (ganchos_.iniciar_ensaio) ganchos_.iniciar_ensaio(*r.dados);
  return r.dados;
}

void TelaNovoEnsaio::preencher_semelhante(const DadosEnsaio& modelo) {
  // A model without a type is treated as a 10x20 cylinder, and one without a mode as a quick test.
  const QString tipo = modelo.tipo.trimmed().isEmpty() ? QStringLiteral("CP 10x20") : modelo.tipo;
  // The category comes first because it creates the type buttons that selecionar_tipo highlights.
  // All three choices come before the fields, as their rules may empty the strength.
  selecionar_categoria(categoria_do_tipo(tipo));
  selecionar_modo_ensaio(modelo.modo_ensaio.trimmed().isEmpty() ? MODO_RAPIDO : modelo.modo_ensaio);
  selecionar_tipo(tipo);

  // The one text field that is never copied as it stands: the new sample gets the number derived
  // from the model's.
  numero_->setText(numero_amostra_subsequente(modelo.numero));
  cliente_->setText(modelo.cliente);
  obra_->setText(modelo.obra);
  lote_->setText(modelo.lote);
  numero_nf_->setText(modelo.numero_nf);
  moldagem_->setText(modelo.moldagem);
  rompimento_->setText(modelo.rompimento.trimmed().isEmpty() ? hoje() : modelo.rompimento);
  // The text as it was typed is preferred; the number is formatted only when that text is blank.
  resistencia_->setText(!modelo.resistencia_especificada_texto.trimmed().isEmpty()
                            ? modelo.resistencia_especificada_texto
                            : texto_numero_formulario(modelo.resistencia_especificada));
  operador_->setText(modelo.operador);
  observacoes_->setText(modelo.observacoes);

  // Checking the box fills an empty sampling type with the default, so the model's own values are
  // chosen after it.
  controle_->setChecked(modelo.controle_estatistico);
  if (modelo.controle_estatistico) {
    exemplar_->setText(modelo.exemplar);
    formulario::escolher(amostragem_, modelo.tipo_amostragem);
    formulario::escolher(condicao_, modelo.condicao_preparo);
  }
  // Has the last word: if the type is not a cylinder, the control copied from the model is
  // unchecked and emptied again.
  aplicar_regra_controle();

  // Each section is filled only if the model carries its data.
  if (modelo.cp) secao_cp_->preencher(*modelo.cp);
  if (modelo.bloco) secao_bloco_->preencher(*modelo.bloco);
  if (modelo.paver) secao_paver_->preencher(*modelo.paver);

  definir_banner({TEXTO_SEMELHANTE, COR_AMARELO});
  rolar_para_topo();
}

void TelaNovoEnsaio::preencher_de_amostra(const agenda_amostras::ItemAgenda& amostra) {
  // Chooses no mode: the one already set stays, and the operator can still pick another.
  selecionar_categoria(categoria_do_tipo(amostra.tipo_amostra));
  selecionar_tipo(amostra.tipo_amostra);
  numero_->setText(amostra.numero_amostra);
  cliente_->setText(amostra.cliente);
  obra_->setText(amostra.obra);
  lote_->setText(amostra.lote_traco);
  numero_nf_->setText(amostra.numero_nf);
  moldagem_->setText(amostra.data_moldagem);
  // The test is dated today even when the schedule planned another day; the planned date appears
  // in the banner.
  rompimento_->setText(hoje());
  // Kept apart from the field so that esvaziar_resistencia can restore it when a later choice of
  // type or mode empties the strength. A sample without a strength stores an empty text, which is
  // restored just the same.
  resistencia_agenda_ = amostra.resistencia_especificada
                            ? formatar_virgula(*amostra.resistencia_especificada, 2)
                            : QString();
  resistencia_->setText(*resistencia_agenda_);
  // Handed on by pedido_novo_ensaio while a scheduled sample id is set.
  idade_agenda_ = int(amostra.idade_programada);
  observacoes_->setText(amostra.observacoes);
  definir_banner({QStringLiteral("AGENDA #%1 · programada para %2 · o resultado será vinculado "
                                 "automaticamente ao salvar o ensaio.")
                      .arg(amostra.id)
                      .arg(amostra.data_prevista),
                  COR_AMARELO});
  rolar_para_topo();
}

// ---- responsive layout ----

bool TelaNovoEnsaio::eventFilter(QObject* alvo, QEvent* evento) {
  // Only watches the resize: the event goes on to the base class and so still reaches the scroll
  // area.
  if (alvo == rolagem_ && evento->type() == QEvent::Resize)
    layout_novo_ensaio_responsivo(rolagem_->width());
  return QWidget::eventFilter(alvo, evento);
}

void TelaNovoEnsaio::posicionar_botoes(QGridLayout* grade,
                                       const std::vector<BotaoArredondado*>& botoes,
                                       int por_linha) {
  // Keeps the division and remainder below from being by zero.
  por_linha = std::max(1, por_linha);
  // The buttons leave their old cells first, so nothing of the former arrangement remains when
  // they are added again.
  for (BotaoArredondado* b : botoes) grade->removeWidget(b);
  limpar_estiramentos(grade);
  for (std::size_t i = 0; i < botoes.size(); ++i) {
    botoes[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fills row by row: with three per row, button 4 goes to row 1, column 1.
    grade->addWidget(botoes[i], int(i) / por_linha, int(i) % por_linha);
  }
  // Every column gets the same share, including those without a button, so a short last row does
  // not widen its buttons.
  for (int c = 0; c < por_linha; ++c) grade->setColumnStretch(c, 1);
}

void TelaNovoEnsaio::posicionar_campos_amostra(bool uma_coluna) {
  // Label and field move as a pair; the label is found through the field's "rotulo" property.
  for (QLineEdit* e : campos_amostra_) {
    grade_amostra_->removeWidget(e->property("rotulo").value<QLabel*>());
    grade_amostra_->removeWidget(e);
  }
  limpar_estiramentos(grade_amostra_);
  for (std::size_t i = 0; i < campos_amostra_.size(); ++i) {
    QLineEdit* e = campos_amostra_[i];
    auto* rotulo_campo = e->property("rotulo").value<QLabel*>();
    // In two columns each pair takes two grid columns: field 0 uses 0 and 1, field 1 uses 2 and 3
    // of the same row, and field 8 starts row 4. In one column field i is simply on row i.
    const int linha = uma_coluna ? int(i) : int(i) / 2;
    const int coluna = uma_coluna ? 0 : 2 * (int(i) % 2);
    grade_amostra_->addWidget(rotulo_campo, linha, coluna);
    grade_amostra_->addWidget(e, linha, coluna + 1);
  }
  // Only the columns holding fields stretch, so the labels keep their natural width.
  grade_amostra_->setColumnStretch(1, 1);
  if (!uma_coluna) grade_amostra_->setColumnStretch(3, 1);
}

void TelaNovoEnsaio::layout_novo_ensaio_responsivo(int largura) {
  // The resize event and the event filter can both report the same width; the second call ends
  // here.
  if (largura == largura_) return;
  largura_ = largura;
  // One column below 620 px, two from 620 to 819, three from 820 up.
  const int por_linha = largura < 620 ? 1 : (largura < 820 ? 2 : 3);
  posicionar_botoes(grade_categorias_, botoes_categoria_, por_linha);
  // A family with fewer types than categories keeps the categories' column width.
  posicionar_botoes(grade_tipos_, botoes_tipo_,
                    largura >= 820 ? std::max(por_linha, int(botoes_tipo_.size())) : por_linha);

  const bool estreito = largura < 720;
  // The mode cards stand side by side from 720 px and are stacked below that; the three sections
  // receive the same flag so they narrow together.
  grade_modos_->removeWidget(cartao_rapido_);
  grade_modos_->removeWidget(cartao_avancado_);
  limpar_estiramentos(grade_modos_);
  grade_modos_->addWidget(cartao_rapido_, 0, 0);
  grade_modos_->addWidget(cartao_avancado_, estreito ? 1 : 0, estreito ? 0 : 1);
  grade_modos_->setColumnStretch(0, 1);
  if (!estreito) grade_modos_->setColumnStretch(1, 1);
  secao_cp_->aplicar_estreito(estreito);
  secao_bloco_->aplicar_estreito(estreito);
  secao_paver_->aplicar_estreito(estreito);
  // The control's three fields: in one row when they fit, else one under the other.
  if (auto* g = qobject_cast<QGridLayout*>(exemplar_->parentWidget()->layout())) {
    const std::pair<QWidget*, QWidget*> pares[] = {
        {exemplar_->property("rotulo").value<QLabel*>(), exemplar_},
        {amostragem_->property("rotulo").value<QLabel*>(), amostragem_},
        {rotulo_condicao_, condicao_}};
    // Six cells in a row have five gaps: with 12 px spacing that is 110 + 60 = 170 px before any
    // label or field. The condition pair is counted even while hidden, so the arrangement does not
    // depend on the sampling type.
    int necessario = MARGENS_CARTAO + 5 * g->horizontalSpacing();
    for (const auto& [rotulo_par, campo_par] : pares)
      necessario += rotulo_par->sizeHint().width() + campo_par->minimumSizeHint().width();
    const bool empilhar = estreito || largura < necessario;
    limpar_estiramentos(g);
    for (int i = 0; i < 3; ++i) {
      g->removeWidget(pares[i].first);
      g->removeWidget(pares[i].second);
      // In a row, pair i takes columns 2i and 2i + 1; stacked, it takes row i and columns 0 and 1.
      g->addWidget(pares[i].first, empilhar ? i : 0, empilhar ? 0 : 2 * i);
      g->addWidget(pares[i].second, empilhar ? i : 0, empilhar ? 1 : 2 * i + 1);
    }
    // The stretch goes to the first column after the last one in use, which keeps the fields
    // together on the left.
    g->setColumnStretch(empilhar ? 2 : 6, 1);
  }

  const bool empilhado = largura < 860;
  grade_meio_->removeWidget(card_equipamento_);
  grade_meio_->removeWidget(card_conexao_);
  limpar_estiramentos(grade_meio_);
  grade_meio_->addWidget(card_equipamento_, 0, 0);
  grade_meio_->addWidget(card_conexao_, empilhado ? 1 : 0, empilhado ? 0 : 1);
  grade_meio_->setColumnStretch(0, 1);
  // Side by side, the connection card gets twice the equipment card's share of the width.
  if (!empilhado) grade_meio_->setColumnStretch(1, 2);
  // The sample fields go to one column at the same width at which the two cards above them stack.
  posicionar_campos_amostra(empilhado);

  posicionar_acoes(largura);
}

void TelaNovoEnsaio::posicionar_acoes(int largura) {
  // The widest arrangement that fits, so a button is never narrower than its caption: one row
  // from 760 px (the primary action apart on the right); else the other actions on a row over the
  // primary one; else two by two; else one per row.
  const QMargins m = grade_acoes_->contentsMargins();
  const int espaco = grade_acoes_->horizontalSpacing();
  const int n = int(acoes_.size());
  auto largura_botao = [this](int i) { return acoes_[i]->sizeHint().width(); };
  // There are n gaps rather than n - 1 because an empty column stands before the primary action.
  // Four buttons with margins of 32 and gaps of 10 need 64 + 40 = 104 px besides their own widths.
  int uma_linha = m.left() + m.right() + espaco * n;
  for (int i = 0; i < n; ++i) uma_linha += largura_botao(i);
  // Takes the primary button and its two gaps away, which leaves the width of a row holding the
  // other n - 1 buttons.
  const int primaria_abaixo = uma_linha - largura_botao(n - 1) - 2 * espaco;
  int colunas[2] = {0, 0};
  // Even indexes go to the left column and odd ones to the right, and each column is as wide as
  // its widest button. This has to follow the i % 2 used when the buttons are placed.
  for (int i = 0; i < n; ++i) colunas[i % 2] = std::max(colunas[i % 2], largura_botao(i));
  const int duas_colunas = m.left() + m.right() + espaco + colunas[0] + colunas[1];

  for (BotaoArredondado* b : acoes_) grade_acoes_->removeWidget(b);
  limpar_estiramentos(grade_acoes_);
  const bool numa_linha = largura >= 760 && uma_linha <= largura;
  for (BotaoArredondado* b : acoes_)
    b->setSizePolicy(numa_linha ? QSizePolicy::Preferred : QSizePolicy::Expanding,
                     QSizePolicy::Fixed);
  if (numa_linha) {
    // The last button skips one column: with four, they take columns 0, 1, 2 and 4, and the empty
    // column 3 stretches to push the primary action to the right edge.
    for (int i = 0; i < n; ++i) grade_acoes_->addWidget(acoes_[i], 0, i + 1 < n ? i : i + 1);
    grade_acoes_->setColumnStretch(n - 1, 1);
  } else if (primaria_abaixo <= largura) {
    for (int i = 0; i + 1 < n; ++i) {
      grade_acoes_->addWidget(acoes_[i], 0, i);
      grade_acoes_->setColumnStretch(i, 1);
    }
    // Spans the columns of all the buttons above it, so it is as wide as their row.
    grade_acoes_->addWidget(acoes_[n - 1], 1, 0, 1, n - 1);
  } else if (duas_colunas <= largura) {
    for (int i = 0; i < n; ++i) grade_acoes_->addWidget(acoes_[i], i / 2, i % 2);
    grade_acoes_->setColumnStretch(0, 1);
    grade_acoes_->setColumnStretch(1, 1);
  } else {
    for (int i = 0; i < n; ++i) grade_acoes_->addWidget(acoes_[i], i, 0);
    grade_acoes_->setColumnStretch(0, 1);
  }
}

void TelaNovoEnsaio::resizeEvent(QResizeEvent* evento) {
  QWidget::resizeEvent(evento);
  // The layout runs before the top bar is adjusted because it rearranges the footer, whose height
  // ajustar_topo subtracts.
  layout_novo_ensaio_responsivo(evento->size().width());
  ajustar_topo(evento->size().width(), evento->size().height());
}

void TelaNovoEnsaio::ajustar_topo(int largura, int altura) {
  // A short window gives the fields the top bar's room: the bar takes the first density that
  // leaves the body ALTURA_UTIL px between it and the footer, or its most compact one.
  int densidade = 0;
  // Tries densities 0 to 2 and falls through to 3 when none leaves enough room. With a height of
  // 480 and a footer of 60, the first density whose bar is at most 180 px tall is kept.
  for (; densidade < 3; ++densidade) {
    topbar_->definir_densidade(densidade);
    // A bar whose height depends on its width has to be asked for this width, as its size hint
    // does not take it into account.
    const int topo = topbar_->hasHeightForWidth() ? topbar_->heightForWidth(largura)
                                                  : topbar_->sizeHint().height();
    if (altura - topo - rodape_->sizeHint().height() >= ALTURA_UTIL) break;
  }
  // Needed for the fall-through case, since the loop itself never applies density 3.
  topbar_->definir_densidade(densidade);
}

// ---- fields named by a failed check ----

QWidget* TelaNovoEnsaio::widget_campo(CampoFormulario campo) const {
  // Type and mode have no input widget of their own and give null. The marking code handles them
  // apart, while desmarcar_campos passes the null on, so formulario::marcar_erro has to accept it.
  switch (campo) {
    case CampoFormulario::Tipo:
    case CampoFormulario::Modo:
      return nullptr;
    case CampoFormulario::Numero:
      return numero_;
    case CampoFormulario::Cliente:
      return cliente_;
    case CampoFormulario::Obra:
      return obra_;
    case CampoFormulario::Lote:
      return lote_;
    case CampoFormulario::Moldagem:
      return moldagem_;
    case CampoFormulario::Rompimento:
      return rompimento_;
    case CampoFormulario::Operador:
      return operador_;
    case CampoFormulario::ResistenciaEspecificada:
      return resistencia_;
    case CampoFormulario::Exemplar:
      return exemplar_;
    case CampoFormulario::TipoAmostragem:
      return amostragem_;
    case CampoFormulario::CondicaoPreparo:
      return condicao_;
  }
  // With no default in the switch, the compiler can warn about an enumerator left out; this return
  // covers values outside the enumeration.
  return nullptr;
}

std::vector<CampoFormulario> TelaNovoEnsaio::campos_marcados() const {
  std::vector<CampoFormulario> marcados;
  for (const CampoFormulario c : CAMPOS_FORMULARIO) {
    // Marks are read back from where they are shown. For the mode one card is enough, because
    // marcar_modo sets both alike.
    const bool marcado = c == CampoFormulario::Tipo   ? tipo_marcado_
                         : c == CampoFormulario::Modo ? cartao_rapido_->erro()
                                                      : formulario::marcado_erro(widget_campo(c));
    if (marcado) marcados.push_back(c);
  }
  return marcados;
}

void TelaNovoEnsaio::marcar_tipo(bool marcado) {
  tipo_marcado_ = marcado;
  // Only the line that asks for a type turns red; choosing a type writes the line anew.
  if (tipo_.isEmpty())
    definir_cor_label(linha_tipo_, marcado ? COR_VERMELHO : COR_TEXTO_SECUNDARIO);
}

void TelaNovoEnsaio::marcar_modo(bool marcado) {
  // An unanswered mode concerns both cards, so they are always marked and unmarked together.
  cartao_rapido_->definir_erro(marcado);
  cartao_avancado_->definir_erro(marcado);
}

void TelaNovoEnsaio::marcar_campos(const AvisoFormulario& a) {
  // Remembers the first widget found, with the form's own fields ahead of those of the sections,
  // to scroll to it at the end. One inside a hidden section is not scrolled to.
  QWidget* primeiro = nullptr;
  for (const CampoFormulario c : a.campos) {
    QWidget* w = widget_campo(c);
    if (c == CampoFormulario::Tipo) {
      marcar_tipo(true);
      // The type has no input, so its text line serves as the place to scroll to.
      w = linha_tipo_;
    } else if (c == CampoFormulario::Modo) {
      marcar_modo(true);
      w = cartao_rapido_;
    } else {
      formulario::marcar_erro(w);
    }
    if (!primeiro) primeiro = w;
  }
  for (const CampoSecao& c : a.campos_secao) {
    QWidget* w = widget_campo(c);
    formulario::marcar_erro(w);
    if (!primeiro) primeiro = w;
  }
  // The first field named is brought into view.
  if (primeiro && primeiro->isVisibleTo(conteudo_)) rolagem_->ensureWidgetVisible(primeiro);
}

QWidget* TelaNovoEnsaio::widget_campo(const CampoSecao& campo) const {
  // One overload per kind of section key: a new alternative in CampoSecao will not compile until
  // it is given a section here. Being local to a member function, the struct may use the screen's
  // private sections.
  struct Secoes {
    const TelaNovoEnsaio* tela;
    QWidget* operator()(CampoCp c) const { return tela->secao_cp_->campo(c); }
    QWidget* operator()(CampoBloco c) const { return tela->secao_bloco_->campo(c); }
    QWidget* operator()(pavers::CampoPaver c) const { return tela->secao_paver_->campo(c); }
  };
  return std::visit(Secoes{this}, campo);
}

namespace {

// Every key of the three sections, in their order on the form (paving block, block, cylinder).
std::vector<CampoSecao> todos_campos_secao() {
  std::vector<CampoSecao> todos;
  for (const pavers::CampoPaver c : pavers::CAMPOS_PAVER) todos.push_back(c);
  for (const CampoBloco c : CAMPOS_BLOCO) todos.push_back(c);
  for (const CampoCp c : CAMPOS_CP) todos.push_back(c);
  return todos;
}

}  // namespace

std::vector<CampoSecao> TelaNovoEnsaio::campos_secao_marcados() const {
  // No list of marked fields is kept; each section widget is asked, so the answer follows what is
  // shown.
  std::vector<CampoSecao> marcados;
  for (const CampoSecao& c : todos_campos_secao())
    if (formulario::marcado_erro(widget_campo(c))) marcados.push_back(c);
  return marcados;
}

void TelaNovoEnsaio::desmarcar_campos() {
  marcar_tipo(false);
  marcar_modo(false);
  // Clears every known field, not just those of the last notice, so nothing has to remember which
  // ones were marked.
  for (const CampoFormulario c : CAMPOS_FORMULARIO) formulario::marcar_erro(widget_campo(c), false);
  for (const CampoSecao& c : todos_campos_secao()) formulario::marcar_erro(widget_campo(c), false);
}

}  // namespace korva
