// The pieces the new-test form's sections share: labels, notes, boxes, inputs, the mark of a
// field a check named, the titled section with its two arrangements and the grid of three
// readings.
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "base/paleta.h"
#include "screens/secoes_novo_ensaio.h"
#include "widgets/blocos.h"

namespace korva {

namespace formulario {

QFont fonte(int pontos, bool negrito) {
  return QFont(QStringLiteral("Arial"), pontos, negrito ? QFont::Bold : QFont::Normal);
}

QLabel* rotulo(QWidget* pai, const QString& texto, int pontos, bool negrito, const QString& cor,
               bool quebra) {
  auto* l = new QLabel(pai);
  l->setTextFormat(Qt::PlainText);  // summaries quote what the operator typed
  l->setText(texto);
  l->setFont(fonte(pontos, negrito));
  l->setWordWrap(quebra);
  definir_cor_label(l, cor);
  return l;
}

QLabel* nota(QWidget* pai, const QString& texto) {
  return rotulo(pai, texto, 8, false, COR_TEXTO_SECUNDARIO, true);
}

QCheckBox* caixa(QWidget* pai, const QString& texto) {
  auto* c = new QCheckBox(texto, pai);
  c->setFont(fonte(8, true));
  c->setCursor(Qt::PointingHandCursor);
  QPalette p = c->palette();
  p.setColor(QPalette::WindowText, QColor(COR_TEXTO));
  p.setColor(QPalette::Base, QColor(COR_INPUT));
  p.setColor(QPalette::Text, QColor(COR_AMARELO));
  c->setPalette(p);
  estilizar_caixa_selecao(c);
  return c;
}

QLineEdit* entrada(QWidget* pai, int largura) {
  // Built through criar_campo so every input of the form looks the same; only the label is
  // dropped.
  QWidget temporario;
  auto* grade = new QGridLayout(&temporario);
  QLineEdit* e = criar_campo(grade, QString(), 0, 0, largura);
  grade->removeWidget(e);
  e->setParent(pai);
  e->setProperty("rotulo", QVariant());
  e->setMinimumWidth(48);
  return e;
}

void limpar_combo(QComboBox* combo) { combo->setCurrentIndex(-1); }

void escolher(QComboBox* combo, const QString& texto) {
  combo->setCurrentIndex(combo->findText(texto.trimmed()));
}

namespace {

constexpr char ERRO[] = "erro";
constexpr char DESMARCA_AO_EDITAR[] = "erro_desmarca_ao_editar";
constexpr char MOLDURA[] = "moldura_erro";

// Appended after an input's own rules, so they win over its focus colour; focused and marked, the
// border doubles (the padding gives back the pixel) so the focus still shows.
QString regras_erro_entrada() {
  return QStringLiteral(
             "QLineEdit[erro=\"true\"] { border-color: %1; }"
             "QLineEdit[erro=\"true\"]:focus { border: 2px solid %1; padding: 0px 5px; }")
      .arg(COR_VERMELHO);
}

// Where the frame goes: the whole field, but a check box stretches over its row, so there the
// frame hugs the box and its caption.
QRect area_moldura(const QWidget* campo) {
  if (!qobject_cast<const QAbstractButton*>(campo)) return campo->rect();
  constexpr int folga = 6;
  return QRect(0, 0, std::min(campo->width(), campo->sizeHint().width() + folga), campo->height());
}

// A red frame over a drop-down list or a check box. The application style paints the list's frame
// by hand; a style sheet border would hand the whole list to the style sheet and lose that look.
class MolduraErro : public QWidget {
 public:
  explicit MolduraErro(QWidget* campo) : QWidget(campo) {
    setObjectName(QString::fromLatin1(MOLDURA));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(area_moldura(campo));
    campo->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override {
    if (alvo == parent() && evento->type() == QEvent::Resize)
      setGeometry(area_moldura(parentWidget()));
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QColor(COR_VERMELHO));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

void desmarcar_ao_editar(QWidget* campo) {
  if (campo->property(DESMARCA_AO_EDITAR).toBool()) return;
  campo->setProperty(DESMARCA_AO_EDITAR, true);
  if (auto* e = qobject_cast<QLineEdit*>(campo))
    QObject::connect(e, &QLineEdit::textEdited, e, [e] { marcar_erro(e, false); });
  else if (auto* c = qobject_cast<QComboBox*>(campo))
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [c] { marcar_erro(c, false); });
  else if (auto* b = qobject_cast<QAbstractButton*>(campo))
    QObject::connect(b, &QAbstractButton::clicked, b, [b] { marcar_erro(b, false); });
}

}  // namespace

void marcar_erro(QWidget* campo, bool erro) {
  if (!campo || marcado_erro(campo) == erro) return;
  campo->setProperty(ERRO, erro);
  if (erro) desmarcar_ao_editar(campo);
  if (auto* e = qobject_cast<QLineEdit*>(campo)) {
    const QString regras = regras_erro_entrada();
    if (!e->styleSheet().contains(regras)) e->setStyleSheet(e->styleSheet() + regras);
    // A dynamic property is matched only when the widget is polished again.
    e->style()->unpolish(e);
    e->style()->polish(e);
    e->update();
    return;
  }
  // Found by name: the class has no meta-object of its own to be told apart from the list's
  // other children.
  QWidget* moldura =
      campo->findChild<QWidget*>(QString::fromLatin1(MOLDURA), Qt::FindDirectChildrenOnly);
  if (!moldura && erro) moldura = new MolduraErro(campo);
  if (moldura) {
    moldura->setVisible(erro);
    moldura->raise();
  }
}

bool marcado_erro(const QWidget* campo) { return campo && campo->property(ERRO).toBool(); }

}  // namespace formulario

// ---- SecaoFormulario ----

SecaoFormulario::SecaoFormulario(QWidget* pai, const QString& titulo, const QString& nota)
    : QWidget(pai) {
  corpo_ = new QVBoxLayout(this);
  corpo_->setContentsMargins(0, 6, 0, 6);
  corpo_->setSpacing(8);
  corpo_->addWidget(linha_separadora(this));
  titulo_ = formulario::rotulo(this, titulo, 9, true, COR_AMARELO, true);
  corpo_->addWidget(titulo_);
  if (!nota.isEmpty()) corpo_->addWidget(formulario::nota(this, nota));
  grade_widget_ = new QWidget(this);
  grade_ = new QGridLayout(grade_widget_);
  grade_->setContentsMargins(0, 0, 0, 0);
  grade_->setHorizontalSpacing(14);
  grade_->setVerticalSpacing(4);
}

void SecaoFormulario::adicionar_grade() { corpo_->addWidget(grade_widget_); }

QLineEdit* SecaoFormulario::adicionar_campo(const QString& texto, int linha, int coluna, int span,
                                            int largura) {
  QLineEdit* e = criar_campo(grade_, texto, 0, 0, largura);
  e->setMinimumWidth(60);
  adicionar(e->property("rotulo").value<QLabel*>(), e, linha, coluna, span);
  return e;
}

QComboBox* SecaoFormulario::adicionar_combo(const QString& texto, const QStringList& valores,
                                            int linha, int coluna, int span, int largura) {
  QComboBox* c = criar_combo_campo(grade_, texto, valores, 0, 0, largura);
  adicionar(c->property("rotulo").value<QLabel*>(), c, linha, coluna, span);
  return c;
}

void SecaoFormulario::adicionar(QWidget* rotulo, QWidget* campo, int linha, int coluna, int span) {
  // Long labels wrap rather than widening their column past the window.
  if (auto* l = qobject_cast<QLabel*>(rotulo)) l->setWordWrap(true);
  itens_.push_back({rotulo, campo, linha, coluna, span});
  colunas_ = std::max(colunas_, coluna + span);
  reposicionar();
}

void SecaoFormulario::aplicar_estreito(bool estreito) {
  if (estreito == estreito_) return;
  estreito_ = estreito;
  reposicionar();
}

void SecaoFormulario::reposicionar() {
  for (const Item& i : itens_) {
    grade_->removeWidget(i.rotulo);
    grade_->removeWidget(i.campo);
  }
  for (int c = 0; c < grade_->columnCount(); ++c) grade_->setColumnStretch(c, 0);
  if (estreito_) {
    int linha = 0;
    for (const Item& i : itens_) {
      grade_->addWidget(i.rotulo, linha++, 0);
      grade_->addWidget(i.campo, linha++, 0);
    }
    grade_->setColumnStretch(0, 1);
    return;
  }
  for (const Item& i : itens_) {
    grade_->addWidget(i.rotulo, 2 * i.linha, i.coluna, 1, i.span);
    grade_->addWidget(i.campo, 2 * i.linha + 1, i.coluna, 1, i.span);
  }
  for (int c = 0; c < colunas_; ++c) grade_->setColumnStretch(c, 1);
}

// ---- GradeLeituras ----

GradeLeituras::GradeLeituras(QWidget* pai, const QStringList& linhas) : QWidget(pai) {
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 4, 0, 4);
  g->setHorizontalSpacing(10);
  g->setVerticalSpacing(6);
  const char* cabecalhos[] = {"DIMENSÃO", "MEDIÇÃO 1", "MEDIÇÃO 2", "MEDIÇÃO 3", "MÉDIA"};
  for (int c = 0; c < 5; ++c)
    g->addWidget(
        formulario::rotulo(this, QString::fromUtf8(cabecalhos[c]), 8, true, COR_TEXTO_SECUNDARIO),
        0, c);
  for (int l = 0; l < linhas.size(); ++l) {
    g->addWidget(formulario::rotulo(this, linhas[l], 9, false, COR_TEXTO), l + 1, 0);
    std::array<QLineEdit*, 3> trio{};
    for (int m = 0; m < 3; ++m) {
      trio[m] = formulario::entrada(this, 8);
      connect(trio[m], &QLineEdit::textEdited, this, [this] { Q_EMIT editado(); });
      g->addWidget(trio[m], l + 1, m + 1);
    }
    campos_.push_back(trio);
    auto* media = formulario::rotulo(this, QStringLiteral("-"), 9, true, COR_TEXTO);
    media->setMinimumWidth(70);
    medias_.push_back(media);
    g->addWidget(media, l + 1, 4);
  }
  for (int c = 1; c < 4; ++c) g->setColumnStretch(c, 1);
}

std::array<QString, 3> GradeLeituras::textos(int linha) const {
  return {campos_[linha][0]->text(), campos_[linha][1]->text(), campos_[linha][2]->text()};
}

void GradeLeituras::definir(int linha, const std::array<QString, 3>& textos) {
  for (int m = 0; m < 3; ++m) campos_[linha][m]->setText(textos[m]);
}

void GradeLeituras::limpar() {
  for (auto& trio : campos_)
    for (QLineEdit* e : trio) e->clear();
  for (QLabel* m : medias_) m->setText(QStringLiteral("-"));
}

}  // namespace korva
