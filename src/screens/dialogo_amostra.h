#pragma once
// The dialog that schedules a new sample or edits a scheduled one: the sample's identification,
// the moulding date, the planned rupture date (typed, or worked out from an age preset) and the
// specified strength. Saving goes through the schedule store; a refusal stays in the dialog's
// error line and nothing is lost.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "base/paleta.h"
#include "storage/agenda_amostras.h"

class QGridLayout;
class QScrollArea;

namespace korva {

class BotaoArredondado;

// Generates and opens a sample's QR label (throws on failure); empty while labels are not part of
// this version.
using GeradorEtiqueta = std::function<void(const agenda_amostras::ItemAgenda&)>;

// Opens the label of `item` through `gerar`; says so when labels are not available, and shows
// `texto_erro` (its "%1" is the error) titled "Etiqueta" when generating fails. True when opened.
bool abrir_etiqueta_amostra(QWidget* pai, const GeradorEtiqueta& gerar,
                            const agenda_amostras::ItemAgenda& item, const QString& texto_erro);

// The age presets of the dialog and their days ("OUTRO": the planned date is typed).
inline const QString IDADE_OUTRO = QStringLiteral("OUTRO");
struct PresetIdade {
  const char* nome;
  int dias;
};
inline constexpr PresetIdade PRESETS_IDADE[] = {{"1d", 1}, {"7d", 7}, {"21d", 21}, {"28d", 28}};

// The age line for two typed dates (both strict dd/mm/aaaa): the text and its colour.
TextoCor linha_idade_programada(const QString& moldagem, const QString& prevista);

class DialogoAmostra : public QDialog {
  Q_OBJECT
 public:
  // `amostra`: the sample being edited; none schedules a new one. `ao_salvar` runs after a
  // successful save (the dialog already closed), before the closing message.
  DialogoAmostra(QWidget* pai, std::optional<agenda_amostras::ItemAgenda> amostra,
                 GeradorEtiqueta gerar_etiqueta, std::function<void(long long id)> ao_salvar);

  bool edicao() const { return amostra_.has_value(); }
  // Saves; on a refusal the error line shows the store's message and the dialog stays open.
  bool salvar();
  // "1d", "7d", "21d", "28d" or "OUTRO".
  void escolher_idade(const QString& preset);
  const QString& idade_escolhida() const { return preset_; }
  // "estreito" below 760 px, "largo" from there.
  const QString& modo_layout() const { return modo_; }
  void aplicar_layout(int largura);

  QComboBox* combo_tipo() const { return tipo_; }
  QLineEdit* campo_numero() const { return numero_; }
  QLineEdit* campo_cliente() const { return cliente_; }
  QLineEdit* campo_obra() const { return obra_; }
  QLineEdit* campo_lote() const { return lote_; }
  QLineEdit* campo_numero_nf() const { return numero_nf_; }
  QLineEdit* campo_moldagem() const { return moldagem_; }
  QLineEdit* campo_prevista() const { return prevista_; }
  QLineEdit* campo_resistencia() const { return resistencia_; }
  QLineEdit* campo_observacoes() const { return observacoes_; }
  QLabel* label_idade() const { return idade_; }
  QLabel* label_erro() const { return erro_; }
  BotaoArredondado* botao_idade(const QString& preset) const;
  BotaoArredondado* botao_salvar() const { return salvar_; }
  BotaoArredondado* botao_cancelar() const { return cancelar_; }
  QScrollArea* rolagem() const { return rolagem_; }

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override;
  void resizeEvent(QResizeEvent* evento) override;

 private:
  void montar();
  void preencher(const agenda_amostras::ItemAgenda& a);
  void aplicar_preset();
  void atualizar_idade();
  void mostrar_erro(const QString& mensagem);
  void posicionar(bool estreito);
  void ajustar_quebras(int largura);

  std::optional<agenda_amostras::ItemAgenda> amostra_;
  GeradorEtiqueta gerar_etiqueta_;
  std::function<void(long long)> ao_salvar_;
  QString preset_ = IDADE_OUTRO;
  QString modo_;

  QScrollArea* rolagem_ = nullptr;
  QComboBox* tipo_ = nullptr;
  QLineEdit* numero_ = nullptr;
  QLineEdit* cliente_ = nullptr;
  QLineEdit* obra_ = nullptr;
  QLineEdit* lote_ = nullptr;
  QLineEdit* numero_nf_ = nullptr;
  QLineEdit* moldagem_ = nullptr;
  QLineEdit* prevista_ = nullptr;
  QLineEdit* resistencia_ = nullptr;
  QLineEdit* observacoes_ = nullptr;
  QLabel* idade_ = nullptr;
  QLabel* erro_ = nullptr;
  std::vector<QLabel*> textos_longos_;
  std::vector<QWidget*> campos_;  // label over input, in the order they are placed
  QWidget* bloco_prevista_ = nullptr;
  QWidget* bloco_resistencia_ = nullptr;
  std::vector<BotaoArredondado*> presets_;
  BotaoArredondado* salvar_ = nullptr;
  BotaoArredondado* cancelar_ = nullptr;
  QGridLayout* grade_campos_ = nullptr;
  QGridLayout* grade_presets_ = nullptr;
  QGridLayout* grade_datas_ = nullptr;
  QGridLayout* grade_botoes_ = nullptr;
};

}  // namespace korva
