/*
 * Shows the form that schedules a sample or edits a scheduled one, and offers to open its label
 * after a new one is saved. montar() creates the widgets but leaves the grids empty;
 * aplicar_layout() fills them in a narrow or a wide arrangement and does so again when the width
 * crosses the threshold. The chosen age preset, the moulding date and the planned date are kept in
 * step by aplicar_preset(), which the preset buttons and the event filter both reach. salvar()
 * hands the typed texts to the agenda and closes the dialog only when that succeeds.
 */
#include "screens/dialogo_amostra.h"

#include <QDate>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "base/formato.h"
#include "base/tipos_ensaio.h"
#include "screens/fluxo_ensaio.h"
#include "screens/secoes_novo_ensaio.h"
#include "widgets/barra_rolagem_arredondada.h"
#include "widgets/blocos.h"
#include "widgets/botao_arredondado.h"
#include "widgets/dialogos.h"
#include "widgets/geometria_janela.h"
#include "widgets/rotulos.h"

namespace korva {

namespace aa = agenda_amostras;

namespace {

// The bound itself counts as wide: 759 gives the narrow arrangement, 760 the wide one.
constexpr int LARGURA_ESTREITA = 760;
constexpr int QUEBRA_LARGA = 820;

const QString FORMATO_DATA = QStringLiteral("dd/MM/yyyy");

// Spaces around the text are ignored; an incomplete text or an impossible day such as 31/02/2025
// gives nullopt.
std::optional<QDate> data_valida(const QString& texto) {
  const QDate d = QDate::fromString(texto.trimmed(), FORMATO_DATA);
  if (!d.isValid()) return std::nullopt;
  return d;
}

// nullopt means that no number of days is fixed by the preset, as with IDADE_OUTRO, and the
// planned date is then typed by hand.
std::optional<int> dias_do_preset(const QString& preset) {
  for (const PresetIdade& p : PRESETS_IDADE)
    if (preset == QLatin1String(p.nome)) return p.dias;
  return std::nullopt;
}

QStringList tipos_amostra() {
  QStringList tipos;
  // The key is copied by pointer and length, so it does not have to end in a null character.
  for (const TipoEnsaio& t : TIPOS_ENSAIO)
    tipos << QString::fromUtf8(t.chave.data(), qsizetype(t.chave.size()));
  return tipos;
}

// A secondary text that wraps only when short of room (a plain wrapping label asks for the
// height of a narrow block, and the rows around it lose theirs).
QLabel* texto_longo(QWidget* pai, const QString& texto) {
  QLabel* l = rotulo_quebravel(pai, fonte(8), COR_TEXTO_SECUNDARIO);
  l->setText(texto);
  return l;
}

// The content scrolls instead of squeezing its rows, and extra room goes below them.
void fixar_altura(QWidget* w) { w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

// A field's label over its input.
QWidget* bloco_campo(QWidget* pai, const QString& texto, QWidget* entrada) {
  auto* bloco = new QWidget(pai);
  fixar_altura(bloco);
  auto* v = new QVBoxLayout(bloco);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(formulario::rotulo(bloco, texto, 8, true, COR_TEXTO_SECUNDARIO));
  // The input was created under another parent; it moves into the block so that label and input
  // are placed as one piece by the grids.
  entrada->setParent(bloco);
  v->addWidget(entrada);
  return bloco;
}

// takeAt() gives up only the layout item, which is deleted here; the widgets stay alive for
// posicionar() to add again. The stretches need their own reset because a grid keeps them for
// emptied columns: after going from two columns to one, the second would still claim half the
// width.
void esvaziar(QGridLayout* g) {
  while (g->count() > 0) delete g->takeAt(0);
  for (int c = 0; c < g->columnCount(); ++c) g->setColumnStretch(c, 0);
}

}  // namespace

// True only when `gerar` came back without throwing. `texto_erro` must contain %1, which receives
// the reason; without a generator the user gets a notice and the result is false.
bool abrir_etiqueta_amostra(QWidget* pai, const GeradorEtiqueta& gerar, const aa::ItemAgenda& item,
                            const QString& texto_erro) {
  if (!gerar) {
    avisar(pai, QStringLiteral("Etiqueta"),
           QStringLiteral("A etiqueta QR estará disponível em uma próxima versão do KDX Korva."),
           TipoDialogo::Informacao);
    return false;
  }
  try {
    gerar(item);
    return true;
  } catch (const aa::AgendaErro& e) {
    avisar(pai, QStringLiteral("Etiqueta"), texto_erro.arg(e.mensagem()), TipoDialogo::Erro);
  } catch (const std::exception& e) {
    avisar(pai, QStringLiteral("Etiqueta"), texto_erro.arg(QString::fromUtf8(e.what())),
           TipoDialogo::Erro);
  }
  return false;
}

// Moulding on 01/03/2025 and a planned date of 29/03/2025 give "28 dias". Equal dates are accepted
// as "0 dias", only 1 takes the singular, and a missing or invalid date shows a dash.
TextoCor linha_idade_programada(const QString& moldagem, const QString& prevista) {
  const auto m = data_valida(moldagem);
  const auto p = data_valida(prevista);
  if (!m || !p) return {QStringLiteral("IDADE PROGRAMADA: -"), COR_AMARELO};
  const qint64 dias = m->daysTo(*p);
  if (dias < 0)
    return {QStringLiteral("IDADE PROGRAMADA: data prevista anterior à moldagem"), COR_VERMELHO};
  return {QStringLiteral("IDADE PROGRAMADA: %1 %2")
              .arg(dias)
              .arg(dias == 1 ? QStringLiteral("dia") : QStringLiteral("dias")),
          COR_AMARELO};
}

DialogoAmostra::DialogoAmostra(QWidget* pai, std::optional<aa::ItemAgenda> amostra,
                               GeradorEtiqueta gerar_etiqueta,
                               std::function<void(long long)> ao_salvar)
    : QDialog(pai),
      amostra_(std::move(amostra)),
      gerar_etiqueta_(std::move(gerar_etiqueta)),
      ao_salvar_(std::move(ao_salvar)) {
  setWindowTitle(edicao() ? QStringLiteral("KDX Korva · Editar amostra programada")
                          : QStringLiteral("KDX Korva · Programar amostra"));
  setSizeGripEnabled(true);
  preencher_fundo(this, COR_FUNDO);
  // The widgets must exist before preencher() or the defaults below write into them.
  montar();
  if (amostra_) {
    preencher(*amostra_);
  } else {
    tipo_->setCurrentText(QStringLiteral("CP 10x20"));
    moldagem_->setText(QDate::currentDate().toString(FORMATO_DATA));
    escolher_idade(IDADE_OUTRO);
    // Comes after escolher_idade(), which moves the focus to the planned date for IDADE_OUTRO.
    numero_->setFocus();
  }
  aplicar_geometria_segura(this, pai ? pai->window() : nullptr, 900, 690, 520, 430);
  // Fills the grids before the dialog is first shown, at the width just given to it.
  aplicar_layout(width());
}

// The order in which blocks and buttons enter campos_ and presets_ is the order posicionar() lays
// them out in. The texts in textos_longos_ get their wrapping width later, from ajustar_quebras().
void DialogoAmostra::montar() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  rolagem_ = criar_area_rolagem(this, Qt::ScrollBarAsNeeded);
  v->addWidget(rolagem_);
  auto* conteudo = new QWidget;
  rolagem_->setWidget(conteudo);
  auto* externo = new QVBoxLayout(conteudo);
  externo->setContentsMargins(18, 18, 18, 18);
  QFrame* card = criar_card(conteudo);
  externo->addWidget(card);
  externo->addStretch(1);
  auto* corpo = new QWidget(card);
  // Relies on criar_card() giving the card a QGridLayout: with another kind of layout the cast
  // yields null.
  qobject_cast<QGridLayout*>(card->layout())->addWidget(corpo, 0, 0);
  auto* c = new QVBoxLayout(corpo);
  c->setContentsMargins(24, 20, 24, 22);
  c->setSpacing(10);

  c->addWidget(
      formulario::rotulo(corpo, QStringLiteral("AMOSTRAS PROGRAMADAS"), 9, true, COR_AMARELO));
  c->addWidget(formulario::rotulo(
      corpo,
      edicao() ? QStringLiteral("Editar amostra programada") : QStringLiteral("Programar amostra"),
      18, true, COR_TEXTO));
  QLabel* intro = texto_longo(
      corpo, QStringLiteral("Cadastre a amostra agora e deixe o rompimento preparado para a data "
                            "correta. Os atalhos de idade calculam automaticamente a data "
                            "prevista a partir da moldagem / fabricação."));
  textos_longos_.push_back(intro);
  c->addWidget(intro);

  auto entrada = [&] { return formulario::entrada(corpo, 18); };
  tipo_ = new QComboBox(corpo);
  tipo_->setEditable(false);
  tipo_->setFont(formulario::fonte(10));
  tipo_->addItems(tipos_amostra());
  numero_ = entrada();
  cliente_ = entrada();
  obra_ = entrada();
  lote_ = entrada();
  numero_nf_ = entrada();
  moldagem_ = entrada();
  auto* campos = new QWidget(corpo);
  grade_campos_ = new QGridLayout(campos);
  grade_campos_->setContentsMargins(0, 6, 0, 0);
  grade_campos_->setHorizontalSpacing(14);
  grade_campos_->setVerticalSpacing(10);
  const std::pair<const char*, QWidget*> lista[] = {{"TIPO DE AMOSTRA", tipo_},
                                                    {"Nº / IDENTIFICAÇÃO", numero_},
                                                    {"CLIENTE", cliente_},
                                                    {"OBRA", obra_},
                                                    {"LOTE / TRAÇO", lote_},
                                                    {"Nº DA NF (OPCIONAL)", numero_nf_},
                                                    {"MOLDAGEM / FABRICAÇÃO", moldagem_}};
  for (const auto& [texto, w] : lista) campos_.push_back(bloco_campo(campos, texto, w));
  fixar_altura(campos);
  c->addWidget(campos);

  auto* caixa = new QuadroPintado(corpo, COR_CARD_2, COR_BORDA);
  auto* cv = new QVBoxLayout(caixa);
  cv->setContentsMargins(16, 12, 16, 14);
  cv->setSpacing(8);
  cv->addWidget(formulario::rotulo(caixa, QStringLiteral("ROMPIMENTO PREVISTO"), 8, true,
                                   COR_TEXTO_SECUNDARIO));
  QLabel* explica = texto_longo(
      caixa, QStringLiteral("Selecione a idade desejada. A data é calculada a partir da moldagem "
                            "/ fabricação."));
  textos_longos_.push_back(explica);
  cv->addWidget(explica);
  auto* presets = new QWidget(caixa);
  grade_presets_ = new QGridLayout(presets);
  grade_presets_->setContentsMargins(0, 0, 0, 0);
  grade_presets_->setSpacing(8);
  QStringList nomes;
  for (const PresetIdade& p : PRESETS_IDADE) nomes << QString::fromLatin1(p.nome);
  nomes << IDADE_OUTRO;
  for (const QString& n : nomes) {
    // The name is captured by value because `n` refers to a local list that is gone when the
    // button is clicked. The button's text doubles as the preset's key in botao_idade() and
    // aplicar_preset().
    BotaoArredondado* b = botao_korva(
        presets, n, [this, n] { escolher_idade(n); }, false, 7);
    b->setCheckable(true);
    presets_.push_back(b);
  }
  fixar_altura(presets);
  cv->addWidget(presets);
  fixar_altura(caixa);
  c->addWidget(caixa);

  prevista_ = entrada();
  resistencia_ = entrada();
  auto* datas = new QWidget(corpo);
  grade_datas_ = new QGridLayout(datas);
  grade_datas_->setContentsMargins(0, 0, 0, 0);
  grade_datas_->setHorizontalSpacing(14);
  grade_datas_->setVerticalSpacing(10);
  bloco_prevista_ = bloco_campo(datas, QStringLiteral("DATA PREVISTA"), prevista_);
  bloco_resistencia_ =
      bloco_campo(datas, QStringLiteral("RESISTÊNCIA ESPECIFICADA (MPa)"), resistencia_);
  fixar_altura(datas);
  c->addWidget(datas);

  idade_ = formulario::rotulo(corpo, QStringLiteral("IDADE PROGRAMADA: -"), 8, true, COR_AMARELO);
  c->addWidget(idade_);
  observacoes_ = entrada();
  c->addWidget(bloco_campo(corpo, QStringLiteral("OBSERVAÇÕES"), observacoes_));
  erro_ = rotulo_quebravel(corpo, fonte(8, true), COR_VERMELHO);
  c->addWidget(erro_);

  auto* botoes = new QWidget(corpo);
  grade_botoes_ = new QGridLayout(botoes);
  grade_botoes_->setContentsMargins(0, 6, 0, 0);
  grade_botoes_->setSpacing(10);
  cancelar_ = botao_korva(
      botoes, QStringLiteral("CANCELAR"), [this] { reject(); }, false, 14);
  salvar_ = botao_korva(
      botoes, edicao() ? QStringLiteral("SALVAR ALTERAÇÕES") : QStringLiteral("PROGRAMAR AMOSTRA"),
      [this] { salvar(); }, true, 20);
  fixar_altura(botoes);
  c->addWidget(botoes);
  c->addStretch(1);

  // The fields need the filter for Ctrl+Enter and the two dates also for formatting while typing;
  // the viewport needs it for the wheel.
  for (QLineEdit* e : {numero_, cliente_, obra_, lote_, numero_nf_, moldagem_, prevista_,
                       resistencia_, observacoes_})
    e->installEventFilter(this);
  tipo_->installEventFilter(this);
  rolagem_->viewport()->installEventFilter(this);
}

void DialogoAmostra::preencher(const aa::ItemAgenda& a) {
  // A type that is not in the list gives index -1: the box shows nothing, and salvar() would send
  // an empty type rather than a wrong one.
  tipo_->setCurrentIndex(tipo_->findText(a.tipo_amostra));
  numero_->setText(a.numero_amostra);
  cliente_->setText(a.cliente);
  obra_->setText(a.obra);
  lote_->setText(a.lote_traco);
  numero_nf_->setText(a.numero_nf);
  moldagem_->setText(a.data_moldagem);
  prevista_->setText(a.data_prevista);
  resistencia_->setText(
      a.resistencia_especificada ? formatar_virgula(*a.resistencia_especificada, 2) : QString());
  observacoes_->setText(a.observacoes);
  // The preset is worked out from the two dates: if they lie exactly as many days apart as a
  // preset has, that preset is marked, otherwise IDADE_OUTRO is.
  QString preset = IDADE_OUTRO;
  const auto m = data_valida(a.data_moldagem);
  const auto p = data_valida(a.data_prevista);
  if (m && p)
    for (const PresetIdade& pi : PRESETS_IDADE)
      if (m->daysTo(*p) == pi.dias) preset = QString::fromLatin1(pi.nome);
  // Set directly, not through escolher_idade(), which would move the focus to the planned date for
  // IDADE_OUTRO.
  preset_ = preset;
  aplicar_preset();
}

BotaoArredondado* DialogoAmostra::botao_idade(const QString& preset) const {
  for (BotaoArredondado* b : presets_)
    if (b->text() == preset) return b;
  return nullptr;
}

// A name without a button is ignored and the current preset stays.
void DialogoAmostra::escolher_idade(const QString& preset) {
  if (!botao_idade(preset)) return;
  preset_ = preset;
  aplicar_preset();
  if (preset_ == IDADE_OUTRO) prevista_->setFocus();
}

// Marks the chosen preset and puts the planned date in step with it.
void DialogoAmostra::aplicar_preset() {
  for (BotaoArredondado* b : presets_) {
    const bool escolhido = b->text() == preset_;
    // Set on every button, including one whose preset was already chosen, so the marks follow
    // preset_ and not the toggling of a click.
    b->setChecked(escolhido);
    const QColor fundo(escolhido ? COR_AMARELO : COR_CARD);
    const QColor frente(escolhido ? COR_TEXTO_PRIMARIO : COR_TEXTO);
    b->setBg(fundo);
    b->setFg(frente);
    b->setActiveBackground(QColor(escolhido ? COR_AMARELO_HOVER : COR_BORDA));
    b->setActiveForeground(frente);
  }
  const auto dias = dias_do_preset(preset_);
  if (!dias) {
    prevista_->setReadOnly(false);
    atualizar_idade();
    return;
  }
  // While a preset rules, the date can only come from the calculation below; setText() still works
  // on a read-only field.
  prevista_->setReadOnly(true);
  const auto m = data_valida(moldagem_->text());
  if (!m) {
    // Without a valid moulding date the earlier result is removed, or salvar() would send a date
    // that no longer matches the form. The return keeps atualizar_idade() from replacing this
    // message with the dash.
    prevista_->clear();
    pintar(idade_, QStringLiteral("IDADE PROGRAMADA: informe uma data de moldagem válida"),
           COR_VERMELHO);
    return;
  }
  // With 28 days, a moulding date of 01/03/2025 puts 29/03/2025 here.
  prevista_->setText(m->addDays(*dias).toString(FORMATO_DATA));
  atualizar_idade();
}

void DialogoAmostra::atualizar_idade() {
  pintar(idade_, linha_idade_programada(moldagem_->text(), prevista_->text()));
}

// Returns true once the sample is stored, even if its label cannot be opened afterwards; false
// leaves the dialog open with the fields as typed and the reason under them.
bool DialogoAmostra::salvar() {
  aa::EntradaAmostra e;
  e.tipo_amostra = tipo_->currentText();
  e.numero_amostra = numero_->text();
  e.cliente = cliente_->text();
  e.obra = obra_->text();
  e.lote_traco = lote_->text();
  e.numero_nf = numero_nf_->text();
  e.data_moldagem = moldagem_->text();
  e.data_prevista = prevista_->text();
  e.resistencia_especificada = resistencia_->text();
  e.observacoes = observacoes_->text();
  long long id = 0;
  try {
    // An existing id makes this an update, nullopt a new sample. Dates and strength go over as
    // text, and a refusal arrives as an exception.
    id = aa::salvar_amostra(e, amostra_ ? std::optional<long long>(amostra_->id) : std::nullopt);
  } catch (const aa::AgendaErro& erro) {
    mostrar_erro(erro.mensagem());
    return false;
  } catch (const std::exception& erro) {
    mostrar_erro(QString::fromUtf8(erro.what()));
    return false;
  }
  mostrar_erro(QString());
  // The messages that follow belong to the window under the dialog, which closes first.
  QWidget* pai = parentWidget();
  // What is needed after accept() is copied into locals first, so the rest reads no member and
  // does not depend on the dialog outliving its closing or the ao_salvar callback.
  const bool editado = edicao();
  const GeradorEtiqueta gerar = gerar_etiqueta_;
  const auto ao_salvar = ao_salvar_;
  accept();
  if (ao_salvar) ao_salvar(id);
  if (editado) {
    avisar(pai, QStringLiteral("Amostras programadas"),
           QStringLiteral("Amostra #%1 atualizada com sucesso.").arg(id), TipoDialogo::Informacao);
    return true;
  }
  // The label is offered only when this version can make it.
  if (!gerar) {
    avisar(pai, QStringLiteral("Amostra programada"),
           QStringLiteral("Amostra #%1 programada com sucesso.").arg(id), TipoDialogo::Informacao);
    return true;
  }
  if (perguntar(pai, QStringLiteral("Amostra programada"),
                QStringLiteral("Amostra #%1 programada com sucesso.\n\nA etiqueta já está pronta. "
                               "Deseja abrir o PDF para imprimir agora?")
                    .arg(id))) {
    std::optional<aa::ItemAgenda> item;
    try {
      // The label is made from the sample read back by its id, not from the texts in the form.
      item = aa::buscar_amostra(id);
    } catch (const std::exception& erro) {
      avisar(pai, QStringLiteral("Etiqueta"),
             QStringLiteral("A amostra foi salva, mas a etiqueta não pôde ser aberta.\n\nErro: %1")
                 .arg(QString::fromUtf8(erro.what())),
             TipoDialogo::Erro);
      // Still true: only the label failed, the sample is already stored.
      return true;
    }
    if (item)
      abrir_etiqueta_amostra(
          pai, gerar, *item,
          QStringLiteral("A amostra foi salva, mas a etiqueta não pôde ser aberta.\n\nErro: %1"));
  }
  return true;
}

// An empty message clears the line and does not scroll. The timer is bound to this dialog, so the
// delayed scroll is dropped if the dialog is destroyed first.
void DialogoAmostra::mostrar_erro(const QString& mensagem) {
  erro_->setText(mensagem);
  if (mensagem.isEmpty()) return;
  // Once the new line is laid out, the bottom of the content is where it shows.
  QTimer::singleShot(0, this, [this] {
    rolagem_->verticalScrollBar()->setValue(rolagem_->verticalScrollBar()->maximum());
  });
}

bool DialogoAmostra::eventFilter(QObject* alvo, QEvent* evento) {
  if (alvo == rolagem_->viewport() && evento->type() == QEvent::Wheel) {
    // One unit per notch (120), as every scrolling window of the program does.
    const int delta = static_cast<QWheelEvent*>(evento)->angleDelta().y();
    // A purely horizontal movement has a vertical delta of 0: it moves nothing but is consumed
    // like the others, so the scroll area does not add its own scrolling.
    if (delta != 0) {
      QScrollBar* barra = rolagem_->verticalScrollBar();
      barra->setValue(barra->value() + unidades_rolagem(delta) * barra->singleStep());
    }
    return true;
  }
  if (evento->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(evento);
    // Both Enter keys count, the main one and the keypad's. The event is consumed, so the field
    // does not react to the same key press.
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
        (k->modifiers() & Qt::ControlModifier)) {
      salvar();
      return true;
    }
  } else if (evento->type() == QEvent::KeyRelease && (alvo == moldagem_ || alvo == prevista_)) {
    auto* campo = static_cast<QLineEdit*>(alvo);
    // Runs on the release because the typed character is in the text by then. A date filled in by
    // a preset is read-only and is not reformatted.
    if (!campo->isReadOnly()) {
      if (const auto e = formatar_data_digitada(campo->text(), campo->cursorPosition())) {
        campo->setText(e->texto);
        // setText() sends the cursor to the end, so its position is restored afterwards; otherwise
        // correcting a digit in the middle would throw the user out of place.
        campo->setCursorPosition(e->cursor);
      }
    }
    // The moulding date carries an active preset along; the planned date only the age line.
    if (alvo == moldagem_ && dias_do_preset(preset_))
      aplicar_preset();
    else
      atualizar_idade();
  }
  return QDialog::eventFilter(alvo, evento);
}

void DialogoAmostra::resizeEvent(QResizeEvent* evento) {
  QDialog::resizeEvent(evento);
  aplicar_layout(evento->size().width());
}

void DialogoAmostra::aplicar_layout(int largura) {
  const QString modo =
      largura < LARGURA_ESTREITA ? QStringLiteral("estreito") : QStringLiteral("largo");
  // Stands before the early return because the narrow wrapping width changes with each resize, not
  // only when the arrangement does.
  ajustar_quebras(largura);
  if (modo == modo_) return;
  modo_ = modo;
  posicionar(modo_ == QLatin1String("estreito"));
  // The scrolling content is laid out again at once, from the rearranged rows up, at the height
  // the new rows ask for (left to the posted layout requests, it kept the old rows' heights).
  QWidget* corpo = grade_campos_->parentWidget()->parentWidget();
  QWidget* conteudo = rolagem_->widget();
  // Listed from the inner rows outwards: a container can only compute its height once those inside
  // it have theirs.
  for (QWidget* w : {grade_campos_->parentWidget(), grade_presets_->parentWidget(),
                     grade_presets_->parentWidget()->parentWidget(), grade_datas_->parentWidget(),
                     grade_botoes_->parentWidget(), corpo, corpo->parentWidget(), conteudo}) {
    w->layout()->invalidate();
    w->layout()->activate();
    w->updateGeometry();
  }
  const int w = rolagem_->viewport()->width();
  // At least the viewport's height, so short content still fills the window; longer content keeps
  // its full height and scrolls.
  conteudo->resize(w, std::max(rolagem_->viewport()->height(), conteudo->heightForWidth(w)));
}

void DialogoAmostra::ajustar_quebras(int largura) {
  // A narrow width of 700 wraps at 590; at 400 the floor of 360 applies instead of 290.
  const int quebra = largura < LARGURA_ESTREITA ? std::max(360, largura - 110) : QUEBRA_LARGA;
  for (QLabel* l : textos_longos_) l->setMaximumWidth(quebra);
  erro_->setMaximumWidth(quebra);
}

// Rearranges the same widgets and creates none, so typed texts and the marked preset survive a
// change of arrangement.
void DialogoAmostra::posicionar(bool estreito) {
  esvaziar(grade_campos_);
  const int por_linha = estreito ? 1 : 2;
  for (int i = 0; i < int(campos_.size()); ++i)
    grade_campos_->addWidget(campos_[std::size_t(i)], i / por_linha, i % por_linha, Qt::AlignTop);
  for (int c = 0; c < por_linha; ++c) grade_campos_->setColumnStretch(c, 1);

  esvaziar(grade_presets_);
  // Narrow rows hold three buttons, so index 4 lands at row 1, column 1; the wide form puts them
  // all in one row.
  const int presets_linha = estreito ? 3 : int(presets_.size());
  for (int i = 0; i < int(presets_.size()); ++i)
    grade_presets_->addWidget(presets_[std::size_t(i)], i / presets_linha, i % presets_linha);
  // An empty column after the last button takes the spare width, which keeps the buttons together
  // on the left.
  if (!estreito) grade_presets_->setColumnStretch(presets_linha, 1);

  esvaziar(grade_datas_);
  if (estreito) {
    grade_datas_->addWidget(bloco_prevista_, 0, 0);
    grade_datas_->addWidget(bloco_resistencia_, 1, 0);
    grade_datas_->setColumnStretch(0, 1);
  } else {
    grade_datas_->addWidget(bloco_prevista_, 0, 0);
    grade_datas_->addWidget(bloco_resistencia_, 0, 1);
    grade_datas_->setColumnStretch(0, 1);
    grade_datas_->setColumnStretch(1, 1);
  }

  esvaziar(grade_botoes_);
  // Stacked, the save button comes first; side by side it is last, and the empty stretched column
  // 0 pushes both buttons to the right.
  if (estreito) {
    grade_botoes_->addWidget(salvar_, 0, 0);
    grade_botoes_->addWidget(cancelar_, 1, 0);
    grade_botoes_->setColumnStretch(0, 1);
  } else {
    grade_botoes_->setColumnStretch(0, 1);
    grade_botoes_->addWidget(cancelar_, 0, 1);
    grade_botoes_->addWidget(salvar_, 0, 2);
  }
}

}  // namespace korva
