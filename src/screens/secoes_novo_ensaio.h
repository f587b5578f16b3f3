#pragma once
// The family sections of the new-test form (cylinder, masonry block, paving block) and the
// pieces they share. Each section turns its widgets into the plain fields its rule module
// collects, clears itself, fills itself back from a stored record and arranges its fields for
// the width it gets.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "rules/blocos.h"
#include "rules/corpos_prova.h"
#include "rules/pavers.h"

namespace korva {

namespace formulario {
QFont fonte(int pontos, bool negrito = false);
// A label in one of the palette's colours, on whatever background it sits.
QLabel* rotulo(QWidget* pai, const QString& texto, int pontos, bool negrito, const QString& cor,
               bool quebra = false);
// A small secondary note that wraps.
QLabel* nota(QWidget* pai, const QString& texto);
// A check box in the form's look (bold, light text).
QCheckBox* caixa(QWidget* pai, const QString& texto);
// A one-line input in the look of `criar_campo`, without a label.
QLineEdit* entrada(QWidget* pai, int largura = 8);
// Empties a read-only list's choice.
void limpar_combo(QComboBox* combo);
// Chooses `texto` when the list has it; otherwise empties the choice.
void escolher(QComboBox* combo, const QString& texto);
// Marks an input, a drop-down list or a check box as named by a failed check: a red border, kept
// (and combined with the focus colour) until the operator edits the text, changes the choice or
// ticks the box; `false` takes the mark away at once.
void marcar_erro(QWidget* campo, bool erro = true);
bool marcado_erro(const QWidget* campo);
}  // namespace formulario

// A titled section whose labelled fields are placed in columns (label above its field) when wide
// and one under the other when narrow.
class SecaoFormulario : public QWidget {
  Q_OBJECT
 public:
  SecaoFormulario(QWidget* pai, const QString& titulo, const QString& nota);
  // Narrow: every label and field on its own row.
  void aplicar_estreito(bool estreito);
  bool estreito() const { return estreito_; }
  QLabel* titulo() const { return titulo_; }

 protected:
  QLineEdit* adicionar_campo(const QString& texto, int linha, int coluna, int span = 1,
                             int largura = 10);
  QComboBox* adicionar_combo(const QString& texto, const QStringList& valores, int linha,
                             int coluna, int span = 1, int largura = 10);
  // Puts the grid of labelled fields at this point of the section.
  void adicionar_grade();

  QVBoxLayout* corpo_ = nullptr;

 private:
  void adicionar(QWidget* rotulo, QWidget* campo, int linha, int coluna, int span);
  void reposicionar();

  struct Item {
    QWidget* rotulo;
    QWidget* campo;
    int linha, coluna, span;
  };
  QWidget* grade_widget_ = nullptr;
  QGridLayout* grade_ = nullptr;
  QLabel* titulo_ = nullptr;
  std::vector<Item> itens_;
  int colunas_ = 1;
  bool estreito_ = false;
};

// Three readings of each dimension with their mean: headings "DIMENSÃO", "MEDIÇÃO 1" to
// "MEDIÇÃO 3", "MÉDIA"; one row per dimension.
class GradeLeituras : public QWidget {
  Q_OBJECT
 public:
  GradeLeituras(QWidget* pai, const QStringList& linhas);
  QLineEdit* campo(int linha, int medicao) const { return campos_[linha][medicao]; }
  QLabel* media(int linha) const { return medias_[linha]; }
  std::array<QString, 3> textos(int linha) const;
  void definir(int linha, const std::array<QString, 3>& textos);
  void limpar();

 Q_SIGNALS:
  void editado();  // the operator typed in a reading

 private:
  std::vector<std::array<QLineEdit*, 3>> campos_;
  std::vector<QLabel*> medias_;
};

// "CORPO DE PROVA · ABNT NBR 5739:2018".
class SecaoCp : public SecaoFormulario {
  Q_OBJECT
 public:
  explicit SecaoCp(QWidget* pai);
  CamposCp campos(const QString& tipo, const QString& modo, const QString& exemplar) const;
  void limpar();
  void preencher(const DadosCp& cp);
  // The widget of a field the collection names.
  QWidget* campo(CampoCp chave) const;

  QLineEdit* diametro_1() const { return diametro_1_; }
  QLineEdit* diametro_2() const { return diametro_2_; }
  QLineEdit* altura() const { return altura_; }
  QComboBox* preparacao() const { return preparacao_; }
  QComboBox* classe_maquina() const { return classe_maquina_; }
  QLineEdit* tipo_ruptura() const { return tipo_ruptura_; }

 private:
  QLineEdit* diametro_1_ = nullptr;
  QLineEdit* diametro_2_ = nullptr;
  QLineEdit* altura_ = nullptr;
  QComboBox* preparacao_ = nullptr;
  QComboBox* classe_maquina_ = nullptr;
  QLineEdit* tipo_ruptura_ = nullptr;
};

// "DADOS DO BLOCO · ABNT NBR 6136:2026".
class SecaoBloco : public SecaoFormulario {
  Q_OBJECT
 public:
  // `tipo` and `resistencia`: the form's selected type and its strength field, read when needed.
  SecaoBloco(QWidget* pai, std::function<QString()> tipo, std::function<QString()> resistencia);
  CamposBloco campos(const QString& modo) const;
  void limpar();
  // Shown for an advanced block test: empty nominal fields take the type's dimensions.
  void ao_mostrar();
  void preencher(const DadosBloco& bloco);
  void atualizar_resumo_bloco();
  // The widget of a field the collection names; none for the strength, a field of the form.
  QWidget* campo(CampoBloco chave) const;

  GradeLeituras* leituras() const { return leituras_; }
  QComboBox* classe() const { return classe_; }
  QComboBox* amostra() const { return amostra_; }
  QLineEdit* comprimento_nominal() const { return nominais_[0]; }
  QLineEdit* largura_nominal() const { return nominais_[1]; }
  QLineEdit* altura_nominal() const { return nominais_[2]; }
  QComboBox* regularizacao() const { return regularizacao_; }
  QComboBox* preparo() const { return preparo_; }
  QComboBox* inspecao_visual() const { return inspecao_; }
  QLineEdit* umidade(int i) const { return umidades_[i]; }
  QLabel* resumo() const { return resumo_; }

 private:
  std::function<QString()> tipo_;
  std::function<QString()> resistencia_;
  GradeLeituras* leituras_ = nullptr;
  QComboBox* classe_ = nullptr;
  QComboBox* amostra_ = nullptr;
  std::array<QLineEdit*, 3> nominais_{};
  QComboBox* regularizacao_ = nullptr;
  QComboBox* preparo_ = nullptr;
  QComboBox* inspecao_ = nullptr;
  std::array<QLineEdit*, 3> umidades_{};
  QLabel* resumo_ = nullptr;
};

// "DADOS DA PEÇA · ABNT NBR 9781:2026".
class SecaoPaver : public SecaoFormulario {
  Q_OBJECT
 public:
  // `idade`: the age from the form's two dates. `escrever_minimo`: writes the applicable minimum
  // into the strength field; called only while `avancado_paver` holds.
  SecaoPaver(QWidget* pai, std::function<std::optional<int>()> idade,
             std::function<bool()> avancado_paver,
             std::function<void(const QString&)> escrever_minimo);
  pavers::EntradaPaver entrada() const;
  void definir_entrada(const pavers::EntradaPaver& e);
  void limpar_campos_paver();
  // Shown for an advanced paving-block test: an empty profile takes the default.
  void ao_mostrar();
  void atualizar_espessuras_paver();
  void atualizar_resumo_paver();
  void preencher(const DadosPaver& paver);
  // The widget of a field the collection names.
  QWidget* campo(pavers::CampoPaver chave) const;

  QComboBox* perfil() const { return perfil_; }
  QComboBox* espessura() const { return espessura_; }
  QLineEdit* modelo() const { return modelo_; }
  QLineEdit* comprimento_nominal() const { return comprimento_nominal_; }
  QLineEdit* largura_nominal() const { return largura_nominal_; }
  QLineEdit* massa_medida() const { return massa_medida_; }
  QLineEdit* massa_referencia() const { return massa_referencia_; }
  QLineEdit* diametro_placa() const { return diametro_placa_; }
  QCheckBox* instalacao_antecipada() const { return antecipada_; }
  GradeLeituras* leituras() const { return leituras_; }
  QLabel* resumo() const { return resumo_; }

 private:
  std::function<std::optional<int>()> idade_;
  std::function<bool()> avancado_paver_;
  std::function<void(const QString&)> escrever_minimo_;
  QComboBox* perfil_ = nullptr;
  QComboBox* espessura_ = nullptr;
  QLineEdit* modelo_ = nullptr;
  QLineEdit* comprimento_nominal_ = nullptr;
  QLineEdit* largura_nominal_ = nullptr;
  QLineEdit* massa_medida_ = nullptr;
  QLineEdit* massa_referencia_ = nullptr;
  QLineEdit* diametro_placa_ = nullptr;
  QCheckBox* antecipada_ = nullptr;
  GradeLeituras* leituras_ = nullptr;
  QLabel* resumo_ = nullptr;
  bool preenchendo_ = false;  // filling in several fields: one summary at the end
};

}  // namespace korva
